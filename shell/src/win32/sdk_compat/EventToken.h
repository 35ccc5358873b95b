// The WebView2 header includes this name; mingw-w64 ships it in lower case, which a case-sensitive
// disk does not find.
#pragma once
#include <eventtoken.h>
