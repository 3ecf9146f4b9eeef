/*
 * Declares the accessor for the XML backend that parses and writes through pugixml.
 */
#pragma once

#include "engine/xml/Xml.h"

namespace engine {

const XmlBackend& pugiXml();

}  // namespace engine
