// Linked into the sanitizer build of every test: libraries are never unloaded, so that a
// leak reported at exit still names the library it comes from (Mesa's driver, SDL) and
// the by-library suppressions apply. An unloaded library shows as "<unknown module>".
#include <dlfcn.h>

extern "C" int dlclose(void *) { return 0; }
