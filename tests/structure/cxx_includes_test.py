"""Which lines of a C++ text the include reader takes for #include directives."""

import unittest

from cxx_includes import includes

# (what the case shows, source text, expected (line, name, angled) triples)
CASES = (
    ("quoted and angled", '#include "a.h"\n#include <vector>\n',
     [(1, "a.h", False), (2, "vector", True)]),
    ("spaces and tabs around the hash", '  #  include "a.h"\n\t#\tinclude<b.h>\n',
     [(1, "a.h", False), (2, "b.h", True)]),
    ("a line comment", '// #include "a.h"\nint x; // #include "b.h"\n', []),
    ("a block comment over lines", '/*\n#include "a.h"\n*/\n#include "b.h"\n',
     [(4, "b.h", False)]),
    ("a block comment before the directive", '/* note */ #include "a.h"\n',
     [(1, "a.h", False)]),
    ("a line comment continued by a backslash", '// note \\\n#include "a.h"\n', []),
    ("a string that looks like a comment opener", 'const char* s = "/*";\n#include "a.h"\n',
     [(2, "a.h", False)]),
    ("a raw string holding a directive", 'auto s = R"x(\n#include "a.h"\n)x";\n#include "b.h"\n',
     [(4, "b.h", False)]),
    ("a digit separator before a comment", 'int n = 1\'000; /*\n#include "a.h"\n*/\n', []),
    ("a character literal of a quote", 'char q = \'"\';\n#include "a.h"\n',
     [(2, "a.h", False)]),
    ("a macro include and include_next", '#include HEADER\n#include_next <a.h>\n', []),
    ("Windows line endings", '#include "a.h"\r\n#include "b.h"\r\n',
     [(1, "a.h", False), (2, "b.h", False)]),
)


class IncludeReaderTest(unittest.TestCase):
    def test_cases(self):
        for what, text, expected in CASES:
            with self.subTest(what):
                found = [(inc.line, inc.name, inc.angled) for inc in includes(text)]
                self.assertEqual(found, expected, f"in {text!r}")


if __name__ == "__main__":
    unittest.main()
