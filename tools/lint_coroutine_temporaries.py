#!/usr/bin/env python3
"""Refuses lambdas written inside a statement that contains co_await.

g++ 12 destroys a closure (or any aggregate) temporary that lives in a
co_await full-expression twice, once at a wrong address: captured handles are
released twice and memory is corrupted. Bind the lambda to a named local in
its own statement first:

    auto job = [repo] { return repo.status(); };
    auto status = co_await bg.spawn(std::move(job));
"""
import pathlib
import re
import sys

LAMBDA = re.compile(r"\[[^\[\]]*\]\s*(\([^()]*\)\s*)?(mutable\s*)?(->\s*[\w:<>, ]+\s*)?\{")


def strip_comments_and_strings(text):
    out = []
    i, n = 0, len(text)
    while i < n:
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif text[i] in "\"'":
            quote, j = text[i], i + 1
            while j < n and text[j] != quote:
                j += 2 if text[j] == "\\" else 1
            out.append(quote + " " * (min(j, n) - i - 1) + quote)
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def statement_around(text, pos):
    """The statement containing pos: from the last ; { } before it to the next ; at depth 0."""
    start = max(text.rfind(c, 0, pos) for c in ";{}") + 1
    depth, j = 0, pos
    while j < len(text):
        c = text[j]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                break
            depth -= 1
        elif c == ";" and depth == 0:
            break
        j += 1
    return start, j


def main(root):
    problems = []
    for path in sorted(pathlib.Path(root, "components").rglob("*")):
        if path.suffix not in (".cc", ".h"):
            continue
        text = strip_comments_and_strings(path.read_text(errors="replace"))
        for m in re.finditer(r"(?<!operator )\bco_await\b", text):
            start, end = statement_around(text, m.start())
            if LAMBDA.search(text, start, end):
                line = text.count("\n", 0, m.start()) + 1
                problems.append(f"{path.relative_to(root)}:{line}: lambda inside a co_await statement")
    for p in problems:
        print(p)
    if problems:
        print(__doc__)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
