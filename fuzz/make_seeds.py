#!/usr/bin/env python3
"""Writes the starting corpus of one fuzz target into a folder: the shipped packs' level files
(as written and compacted), their dialogues, whole packs for survival, and the hand-made seeds
kept in fuzz/seeds/<target>/. With a third argument it also writes a dictionary there: the words
the target's files are made of, so that the fuzzer need not find them byte by byte."""
import json
import pathlib
import shutil
import sys

root = pathlib.Path(__file__).resolve().parent.parent
target, out = sys.argv[1], pathlib.Path(sys.argv[2])
out.mkdir(parents=True, exist_ok=True)
packs = sorted(p for p in (root / "levels").iterdir() if p.is_dir())


def level_files(pack):
    files = [f for f in pack.glob("*.json") if f.stem.isdigit()]
    return sorted(files, key=lambda f: int(f.stem))


def put(name, data):
    (out / name).write_bytes(data if isinstance(data, bytes) else data.encode())


for pack in packs:
    for f in level_files(pack):
        text = f.read_text()
        record = json.loads(text)
        stem = f"{pack.name}-{f.stem}"
        if target == "level":
            put(f"{stem}.json", text)
            put(f"{stem}.min.json", json.dumps(record, separators=(",", ":")))
        elif target == "dialogue" and "dialog" in record:
            put(f"{stem}.json", json.dumps(record["dialog"], separators=(",", ":")))
        elif target == "survival":
            put(f"{stem}.json", json.dumps(record, separators=(",", ":")))
    if target == "survival":
        put(f"{pack.name}.pack", "\0".join(json.dumps(json.loads(f.read_text()), separators=(",", ":"))
                                           for f in level_files(pack)))

# Files nested far past what the game reads, at the top and deep inside a level's records, a
# megabyte or so each: the game must refuse them with a line, never crash on them.
DEEP = 200_000


def deep_list():
    return "[" * DEEP + "]" * DEEP


def deep_record():
    return '{"a":' * DEEP + "1" + "}" * DEEP


def level_around(value):
    return ('{"level_id":1,"name":"Deep","player_start":{"x":0,"y":0},"boundaries":{"left":0,"right":60},'
            '"objects":[{"x":10,"y":0,"sound":"coin","sound_overrides":{"base":'
            + value + "}}]}")


if target in ("level", "survival", "dialogue", "save"):
    put("deep_list.json", deep_list())
    put("deep_record.json", deep_record())
if target in ("level", "survival"):
    put("deep_inside_level_list.json", level_around(deep_list()))
    put("deep_inside_level_record.json", level_around(deep_record()))

hand_made = root / "fuzz" / "seeds" / target
if hand_made.is_dir():
    for f in hand_made.iterdir():
        shutil.copy(f, out / f.name)


def words_of(value, found):
    if isinstance(value, dict):
        for k, v in value.items():
            found.add(json.dumps(k))
            words_of(v, found)
    elif isinstance(value, list):
        for v in value:
            words_of(v, found)
    elif isinstance(value, str) and len(value) <= 40:
        found.add(json.dumps(value))


def dictionary_entry(word):
    out = ""
    for byte in word.encode():
        ch = chr(byte)
        out += ch if 32 <= byte < 127 and ch not in '\\"' else f"\\x{byte:02x}"
    return '"' + out + '"\n'


if len(sys.argv) > 3:
    found = set()
    if target == "config":
        found.update(["[scoreboard]", "score_", "name_", " = ", ": ", "%%", "%(", ")s", "\n\t", "; ", "# "])
    elif target != "save":  # the save seed the target writes carries every key
        for pack in packs:
            for f in level_files(pack):
                words_of(json.loads(f.read_text()), found)
        found.update(["{", "}", "[", "]", ":", ",", "null", "true", "false", "-1", "1e308", "0.5", "\\u0000"])
    with open(sys.argv[3], "w") as dictionary:
        dictionary.writelines(dictionary_entry(word) for word in sorted(found))
