#pragma once

#include "engine/xml/Xml.h"

namespace engine {

// Parsing by the browser's DOMParser; writing here.
const XmlBackend& browserXml();

}  // namespace engine
