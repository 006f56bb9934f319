"""The headers of the C++17 standard library.

The C compatibility headers are listed in their <cstdio> form only: the
<stdio.h> forms are deprecated, and allowing them would also let POSIX
headers such as <unistd.h> look like part of the standard.
"""

CXX_LIBRARY = frozenset("""
    algorithm any array atomic bitset charconv chrono codecvt complex
    condition_variable deque exception execution filesystem forward_list
    fstream functional future initializer_list iomanip ios iosfwd iostream
    istream iterator limits list locale map memory memory_resource mutex new
    numeric optional ostream queue random ratio regex scoped_allocator set
    shared_mutex sstream stack stdexcept streambuf string string_view
    strstream system_error thread tuple type_traits typeindex typeinfo
    unordered_map unordered_set utility valarray variant vector
""".split())

C_COMPATIBILITY = frozenset("""
    cassert ccomplex cctype cerrno cfenv cfloat cinttypes ciso646 climits
    clocale cmath csetjmp csignal cstdalign cstdarg cstdbool cstddef cstdint
    cstdio cstdlib cstring ctgmath ctime cuchar cwchar cwctype
""".split())

STANDARD_HEADERS = CXX_LIBRARY | C_COMPATIBILITY
