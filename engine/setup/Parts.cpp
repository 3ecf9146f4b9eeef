// The parts the engine core calls through tables, chosen for the desktop as the backends are
// (the library engine_parts; the page's choice is web/Parts.cpp).

#include "engine/asset/ImageCodec.h"
#include "engine/asset/libpng/LibpngImageCodec.h"
#include "engine/text/FontFace.h"
#include "engine/text/freetype/FreetypeFontFace.h"
#include "engine/xml/Xml.h"
#include "engine/xml/pugixml/PugiXml.h"

namespace engine {

const ImageCodec& imageCodec() {
  return libpngImageCodec();
}

const FontRasteriser& fontRasteriser() {
  return freetypeFontRasteriser();
}

const XmlBackend& xmlBackend() {
  return pugiXml();
}

}  // namespace engine
