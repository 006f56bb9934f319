#pragma once

#include <string>

#include "lightfield/LoadProgress.h"

class CLightField;

// A light field imported from a folder of views or an image, as mirelo-pack
// would pack it with no options, counting the views decoded in progress. An
// input that cannot be imported gives an empty light field, as an
// unreadable file does, and its reason on stderr; a cancelled import gives
// an empty one quietly.
CLightField* NewImportedLightField(const std::string& path, LoadProgress& progress);
