#!/usr/bin/env python3
"""Writes a language's HTML help pages from its help text.

Usage: make_help.py HELP-TEXT OUTPUT-FOLDER LANGUAGE-CODE

The help text (UTF-8) is a series of pages. A line "@ contents TITLE" or
"@ NUMBER TITLE" starts a page: the contents page becomes Torvane.htm, a
topic page Torvane_NUMBER.htm (the topic numbers the dialogs' help calls
name). Paragraphs are separated by empty lines; a line starting with "- "
is an item of a list. The contents page lists every topic page after its
own text; each topic page links back to it. Windows-1252 is the encoding of
the pages, as of every other text in the language folder.
"""
import html
import pathlib
import sys


def read_pages(path):
    pages = []
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        if line.startswith("@ "):
            _, name, title = line.split(" ", 2)
            pages.append({"name": name, "title": title.strip(), "lines": []})
        elif pages:
            pages[-1]["lines"].append(line.rstrip())
        elif line.strip():
            raise SystemExit(f"{path}: text before the first page")
    if not pages or pages[0]["name"] != "contents":
        raise SystemExit(f"{path}: the first page must be the contents")
    return pages


def file_name(name):
    return "Torvane.htm" if name == "contents" else f"Torvane_{int(name)}.htm"


def body(lines):
    out, paragraph, items = [], [], []

    def flush():
        if paragraph:
            out.append("<p>" + html.escape(" ".join(paragraph)) + "</p>")
            paragraph.clear()
        if items:
            out.append("<ul>" + "".join(f"<li>{html.escape(i)}</li>" for i in items) + "</ul>")
            items.clear()

    for line in lines:
        if not line.strip():
            flush()
        elif line.startswith("- "):
            if paragraph:
                flush()
            items.append(line[2:].strip())
        else:
            if items:
                flush()
            paragraph.append(line.strip())
    flush()
    return out


def page(language, title, parts):
    return "\r\n".join([
        "<!DOCTYPE html>",
        f'<html lang="{language}">',
        '<head><meta charset="windows-1252">',
        f"<title>{html.escape(title)}</title></head>",
        "<body>",
        f"<h1>{html.escape(title)}</h1>",
        *parts,
        "</body>",
        "</html>",
        "",
    ])


def main():
    source, output, language = sys.argv[1:4]
    pages = read_pages(source)
    folder = pathlib.Path(output)
    folder.mkdir(parents=True, exist_ok=True)
    contents, topics = pages[0], pages[1:]
    links = "<ul>" + "".join(
        f'<li><a href="{file_name(p["name"])}">{html.escape(p["title"])}</a></li>' for p in topics
    ) + "</ul>"
    written = {file_name("contents"): page(language, contents["title"], body(contents["lines"]) + [links])}
    back = f'<p><a href="Torvane.htm">{html.escape(contents["title"])}</a></p>'
    for p in topics:
        written[file_name(p["name"])] = page(language, p["title"], body(p["lines"]) + [back])
    for name, text in written.items():
        (folder / name).write_bytes(text.encode("cp1252"))


if __name__ == "__main__":
    main()
