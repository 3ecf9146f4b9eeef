"""The checks of a course file before it is built."""


def check(src, content):
    return list(src.problems)
