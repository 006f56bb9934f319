#pragma once

#include <string>

class CLightField;

// A light field imported from a folder of views or an image, as mirelo-pack
// would pack it with no options. An input that cannot be imported gives an
// empty light field, as an unreadable file does, and its reason on stderr.
CLightField* NewImportedLightField(const std::string& path);
