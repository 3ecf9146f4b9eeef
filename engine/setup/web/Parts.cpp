// The parts the engine core calls through tables, chosen for the page: it has no libpng,
// libjpeg, FreeType or pugixml, so stb's codec and rasteriser and the browser's XML parser.

#include "engine/asset/ImageCodec.h"
#include "engine/asset/stb/StbImageCodec.h"
#include "engine/text/FontFace.h"
#include "engine/text/stb/StbFontFace.h"
#include "engine/xml/Xml.h"
#include "engine/xml/browser/BrowserXml.h"

namespace engine {

const ImageCodec& imageCodec() {
  return stbImageCodec();
}

const FontRasteriser& fontRasteriser() {
  return stbFontRasteriser();
}

const XmlBackend& xmlBackend() {
  return browserXml();
}

}  // namespace engine
