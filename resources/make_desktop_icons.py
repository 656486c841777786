#!/usr/bin/env python3
"""Writes the desktop's icons of both programs, drawn by their own icon scripts, as PNG files in the hicolor
theme's layout: icons/hicolor/NxN/apps/{larkspan,corlette}.png. Run from any folder: python3 make_desktop_icons.py.
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (16, 32, 48, 64, 128, 256)


def load(name, path):
    source = importlib.util.spec_from_file_location(name, os.path.join(HERE, path))
    module = importlib.util.module_from_spec(source)
    source.loader.exec_module(module)
    return module


def main():
    larkspan = load("larkspan_icon", "larkspan/make_icon.py")
    corlette = load("corlette_icon", "corlette/make_icon.py")
    drawings = {
        "larkspan": lambda size: [[larkspan.pixel(x, y, size) for x in range(size)] for y in range(size)],
        "corlette": corlette.draw,
    }
    for size in SIZES:
        folder = os.path.join(HERE, "icons", "hicolor", f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        for name, draw in drawings.items():
            with open(os.path.join(folder, name + ".png"), "wb") as f:
                f.write(corlette.png(draw(size)))


if __name__ == "__main__":
    main()
