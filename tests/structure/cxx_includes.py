"""The #include directives of a C++ file, read the way the preprocessor sees them.

Comments are blanked before directives are looked for, so a commented-out
include does not count, and the contents of raw string literals are blanked
too, since they may hold lines that look like directives. Newlines are kept,
so line numbers stay those of the file.
"""

import re
from dataclasses import dataclass

RAW_STRING_PREFIXES = {"R", "u8R", "uR", "UR", "LR"}

DIRECTIVE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(?:"([^"\n]*)"|<([^>\n]*)>)', re.MULTILINE)


@dataclass(frozen=True)
class Include:
    line: int     # 1-based line of the directive
    name: str     # the header name as written, without its delimiters
    angled: bool  # <name> rather than "name"

    def spelled(self):
        return f"<{self.name}>" if self.angled else f'"{self.name}"'


def includes(text):
    """The include directives of a C++ source text, in order."""
    code = blank_comments(text)
    found = []
    for match in DIRECTIVE.finditer(code):
        quoted, angled = match.group(1), match.group(2)
        line = code.count("\n", 0, match.start()) + 1
        found.append(Include(line, quoted if angled is None else angled, angled is not None))
    return found


def blank_comments(text):
    """The text with comments and raw string contents turned into spaces."""
    out = list(text)
    i, n = 0, len(text)

    def blank(start, end):
        for k in range(start, end):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = _line_comment_end(text, i)
            blank(i, end)
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            blank(i, end)
            i = end
        elif c == '"' and _token_before(text, i) in RAW_STRING_PREFIXES:
            end = _raw_string_end(text, i)
            blank(i + 1, end - 1)
            i = end
        elif c == '"' or (c == "'" and not _is_digit_separator(text, i)):
            i = _quoted_end(text, i, c)
        else:
            i += 1
    return "".join(out)


def _line_comment_end(text, start):
    """Where a // comment ends: at a newline not escaped by a backslash."""
    i = start
    while True:
        nl = text.find("\n", i)
        if nl < 0:
            return len(text)
        before = nl - 1 if nl > 0 and text[nl - 1] == "\r" else nl
        if before > 0 and text[before - 1] == "\\":
            i = nl + 1
            continue
        return nl


def _raw_string_end(text, quote):
    """Just past the closing quote of the raw string R"delim( ... )delim"."""
    paren = text.find("(", quote)
    if paren < 0:
        return len(text)
    closing = ")" + text[quote + 1:paren] + '"'
    end = text.find(closing, paren + 1)
    return len(text) if end < 0 else end + len(closing)


def _quoted_end(text, start, quote):
    """Just past a string or character literal; an unclosed one ends at the newline."""
    i = start + 1
    while i < len(text):
        c = text[i]
        if c == "\\":
            i += 2
        elif c == quote:
            return i + 1
        elif c == "\n":
            return i
        else:
            i += 1
    return len(text)


def _token_before(text, i):
    """The identifier or number that ends right before position i."""
    start = i
    while start > 0 and (text[start - 1].isalnum() or text[start - 1] in "_.'"):
        start -= 1
    return text[start:i]


def _is_digit_separator(text, i):
    """A quote inside a number (1'000'000) separates digits; it opens no literal."""
    token = _token_before(text, i)
    return bool(token) and (token[0].isdigit() or (token[0] == "." and token[1:2].isdigit()))
