#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every `plovix-cli --json` output, from an installed plovix-cli, and each JSON line that
`sweep` and `records export` print, validates against the installed JSON Schema, as the shape
of its own command; the schema is strict enough to refuse
the version-1 shape and stray fields; and each JSON output says what the text output says
(the same moves, sequences and counters).

Usage: json_schema_test.py PLOVIX_CLI SCHEMA WORK_DIR
"""
import copy
import json
import os
import subprocess
import sys

from jsonschema import Draft202012Validator

CLI, SCHEMA_PATH, WORK_DIR = sys.argv[1:4]
failures = []


def fail(what, message):
    failures.append(f"{what}: {message}")


def run(args, stdin=""):
    done = subprocess.run([CLI] + args, input=stdin, capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        raise SystemExit(f"plovix-cli {' '.join(args)}: status {done.returncode}\n{done.stderr}")
    return done.stdout


with open(SCHEMA_PATH, encoding="utf-8") as f:
    schema = json.load(f)
Draft202012Validator.check_schema(schema)
whole = Draft202012Validator(schema)
version = int(os.path.basename(SCHEMA_PATH).split("-")[-1].split(".")[0])
if schema["$defs"]["version"].get("const") != version:
    fail("schema", f"its file name says version {version}, its version field does not")


def shape_of(name):
    """A validator for one command's shape alone: the schema with its choice narrowed."""
    one = copy.deepcopy(schema)
    one["oneOf"] = [{"$ref": f"#/$defs/{name}"}]
    return Draft202012Validator(one)


def errors(validator, document):
    return [f"{'/'.join(map(str, e.absolute_path)) or '(top)'}: {e.message}"
            for e in validator.iter_errors(document)]


def move_faults(moves):
    """What is wrong in the moves' fields: the cell, the click and the text must be the column's
    and row's."""
    out = []
    for m in moves:
        click = f"{m['col']:X},{m['row']:X}"
        text = f"{click} = {m['row']:X}{m['col']:X}"
        if m["cell"] != m["row"] * 16 + m["col"] or m["click"] != click or m["text"] != text:
            out.append(f"inconsistent move {m}")
    return out


def text_lines(args, stdin=""):
    return run(args, stdin).splitlines()


start_board = run(["play", "dcba", "--board-only"])
empty_board = ("?" * 16 + "\n") * 16
game_path = os.path.join(WORK_DIR, "short.plovix")
# A library of its own, filled by a small sweep: a few start sequences at width 2.
library = "--records=" + os.path.join(WORK_DIR, "records.sqlite")
sweep_lines = text_lines(["sweep", "--sequences", "--width=2", "--threads=1", "--shard=0/30",
                          library])
export_lines = text_lines(["records", "export", library])

# Each check takes the JSON document and the command's text output, and returns the faults.
def solve_check(doc, text):
    lines = text.splitlines()
    logged = [line for line in lines if " = " in line]
    faults = move_faults(doc["moves"])
    if [m["text"] for m in doc["moves"]] != logged:
        faults.append(f"moves {doc['moves']} are not the text's {logged}")
    if lines[-2:] != [f"Total Hits: {doc['total_hits']}", f"Blocs left: {doc['blocks_left']}"]:
        faults.append(f"counters differ from the text's {lines[-2:]}")
    return faults


def play_check(doc, text):
    lines = text.splitlines()
    faults = move_faults(doc["log"])
    if lines[:16] != doc["board"]:
        faults.append("board differs from the text's")
    if lines[16:] != [f"Show Grid Penalty: {doc['penalty']}", f"Blocs left: {doc['blocks_left']}",
                      f"Total Hits: {doc['total_hits']}"]:
        faults.append(f"counters differ from the text's {lines[16:]}")
    return faults


def play_log(clicks):
    """A play check that also wants the log to be exactly `clicks` (C,R texts, or a function
    that gives them)."""
    def check(doc, text):
        want = clicks() if callable(clicks) else clicks
        logged = [m["text"].split(" = ")[0] for m in doc["log"]]
        return play_check(doc, text) + ([] if logged == want else [f"log {logged} is not {want}"])
    return check


def saved_clicks():
    with open(game_path, encoding="utf-8") as f:
        return [line.split()[1] for line in f if line.startswith("click ")]


def suggest_check(doc, text):
    lines = text.splitlines()
    faults = []
    if lines[0] != f"Depth: {doc['depth']}" or lines[1] != f"Lines: {doc['lines']}":
        faults.append("depth or lines differ from the text's")
    left = 65535 if doc["blocks_left"] is None else doc["blocks_left"]
    if lines[2] != f"Blocs left: {left}":
        faults.append(f"blocks_left differs from the text's {lines[2]}")
    for i, step in enumerate(doc["plan"]):
        want = "-1 -1 65535" if step is None else f"{step['col']} {step['row']} {step['score']}"
        if lines[3 + i] != f"Step {i}: {want}":
            faults.append(f"step {i} differs from the text's {lines[3 + i]}")
    return faults


def random_check(doc, text):
    faults = [] if doc["board"] == text.splitlines() else ["board differs from the text's"]
    code = run(["code", "--board=-"], text).strip()
    return faults + ([] if doc["code"] == code else [f"code {doc['code']} is not the board's {code}"])


def analyse_check(doc, text):
    rows = [line.split() for line in text.splitlines()[1:]]
    faults = move_faults([p["better_click"] for p in doc["positions"] if p["better_click"]])
    if len(rows) != len(doc["positions"]) or len(rows) != len(saved_clicks()) + 1:
        return faults + [f"{len(doc['positions'])} positions, the text has {len(rows)}"]
    for p, row in zip(doc["positions"], rows):
        needed = "-" if p["hits_needed"] is None else str(p["hits_needed"])
        move = "-" if p["better_click"] is None else p["better_click"]["text"].split(" = ")[0]
        want = [str(p["index"]), str(p["hits_played"]), needed,
                "-" if p["hits_needed"] is None else str(p["hits_played"] + p["hits_needed"]),
                move, p["source"]] + (
                    ["lost", "ground:", f"+{p['lost_hits']}"] if p["lost_ground"] else [])
        if row != want:
            faults.append(f"position {p['index']} differs from the text's {row}")
        if p["lost_ground"] != (p["lost_hits"] > 0):
            faults.append(f"position {p['index']}: lost_ground and lost_hits disagree")
    # Hits played plus needed never falls along the game, and lost_hits is its rise.
    for here, after in zip(doc["positions"], doc["positions"][1:]):
        if here["hits_needed"] is None or after["hits_needed"] is None:
            continue
        rise = (after["hits_played"] + after["hits_needed"]
                - here["hits_played"] - here["hits_needed"])
        if rise < 0 or rise != here["lost_hits"]:
            faults.append(f"position {here['index']}: a rise of {rise}, lost_hits "
                          f"{here['lost_hits']}")
    return faults


def records_check(doc, text):
    rows = [line.split("\t") for line in text.splitlines()[1:]]
    faults = [] if doc["records"] else ["no record listed"]
    if len(rows) != len(doc["records"]):
        return faults + [f"{len(doc['records'])} records, the text has {len(rows)}"]
    for r, row in zip(doc["records"], rows):
        best = "-" if r["best_hits"] is None else (
            str(r["best_hits"]) + ("*" if r["proven_shortest"] else ""))
        want = [r["sequence"] or r["board_code"], best, r["source"] or "-", r["options"] or "-",
                r["date"] or "-", "-" if r["own_best_hits"] is None else str(r["own_best_hits"]),
                str(r["games_finished"])]
        if row != want:
            faults.append(f"record {want[0]} differs from the text's {row}")
    return faults


def code_check(doc, text):
    board = run(["play", f"--board={doc['code']}", "--board-only"]).splitlines()
    return ([] if doc["code"] == text.strip() else ["code differs from the text's"]) + (
        [] if doc["board"] == board else ["board is not the code's"])


# name, command line, standard input, the command's shape, its check.
cases = [
    ("sequences", ["sequences"], "", "sequences",
     lambda doc, text: [] if doc["sequences"] == text.splitlines() else ["not the text's list"]),
    ("solve, look-ahead", ["solve", "dcba"], "", "solve", solve_check),
    # Its game, saved, is the one the saved-game case plays on.
    ("solve, beam", ["solve", "dcba", "--strategy=beam", "--width=16", f"--save={game_path}"], "",
     "solve", solve_check),
    ("solve, a board", ["solve", "--board=-"], start_board, "solve", solve_check),
    ("suggest", ["suggest", "--board=-"], start_board, "suggest", suggest_check),
    ("suggest, no candidate", ["suggest", "--board=-"], empty_board, "suggest", suggest_check),
    ("play, no click", ["play", "dcba"], "", "play", play_log([])),
    ("play, clicks", ["play", "dcba", "3,F", "0,0", "F,F"], "", "play",
     play_log(["3,F", "0,0", "F,F"])),
    ("play, a board", ["play", "--board=-", "A,E"], start_board, "play", play_log(["A,E"])),
    ("play, a saved game", ["play", f"--game={game_path}", "0,0"], "", "play",
     play_log(lambda: saved_clicks() + ["0,0"])),
    ("random", ["random", "--seed=18446744073709551615"], "", "random", random_check),
    ("random, two colours, no regions", ["random", "--seed=7", "--colours=2", "--no-regions"], "",
     "random", random_check),
    ("code", ["code", "--board=-"], start_board, "code", code_check),
    ("analyse, a saved game", ["analyse", f"--game={game_path}", "--width=2", "--threads=1"], "",
     "analyse", analyse_check),
    ("records", ["records", library], "", "records", records_check),
]
documents = {}
for name, args, stdin, shape, check in cases:
    out = run(args + ["--json"], stdin)
    if not out.endswith("\n") or "\n" in out[:-1]:
        fail(name, "not one line")
    doc = json.loads(out)
    documents[name] = doc
    if doc.get("version") != version or next(iter(doc)) != "version":
        fail(name, f"the first field is not \"version\": {version}")
    for problem in errors(whole, doc) + errors(shape_of(shape), doc):
        fail(name, problem)
    for problem in check(doc, run(args, stdin)):
        fail(name, problem)

# The JSON lines: each a sweep's line, or an export's, whose clicks clear its position in the
# hits it says; the export holds what the sweep found, and records import reads it back.
if not sweep_lines:
    fail("sweep", "printed no line")
lines = {}
for what, printed in (("sweep", sweep_lines), ("records export", export_lines)):
    for number, text in enumerate(printed, 1):
        name = f"{what} line {number}"
        doc = json.loads(text)
        lines.setdefault(what, []).append(doc)
        if doc.get("version") != version or next(iter(doc)) != "version":
            fail(name, f"the first field is not \"version\": {version}")
        for problem in errors(whole, doc) + errors(shape_of("known_line"), doc):
            fail(name, problem)
        if errors(whole, doc):
            continue
        for problem in move_faults(doc["clicks"]):
            fail(name, problem)
        clicks = [m["click"] for m in doc["clicks"]]
        start = [doc["sequence"]] if doc["sequence"] else [f"--board={doc['board_code']}"]
        played = json.loads(run(["play"] + start + clicks + ["--json"]))
        if played["blocks_left"] != 0 or played["total_hits"] != doc["hits"]:
            fail(name, f"its clicks leave {played['blocks_left']} blocks in "
                       f"{played['total_hits']} hits, not a clear in {doc['hits']}")


# A solve's clicks, as they stand in its JSON, are play's arguments: they clear the board.
beam = documents["solve, beam"]
replayed = json.loads(run(["play", "dcba"] + [m["click"] for m in beam["moves"]] + ["--json"]))
if beam["blocks_left"] == 0 and replayed["blocks_left"] != 0:
    fail("solve, beam", f"its clicks played again leave {replayed['blocks_left']} blocks")
if replayed["log"] != beam["moves"]:
    fail("solve, beam", "its clicks played again log other moves")
for name in ("suggest",):
    for step in documents[name]["plan"]:
        if step and step["click"] != f"{step['col']:X},{step['row']:X}":
            fail(name, f"inconsistent step {step}")


def key_and_clicks(docs):
    return sorted((d["sequence"], d["board_code"], d["hits"], json.dumps(d["clicks"])) for d in docs)


if key_and_clicks(lines.get("sweep", [])) != key_and_clicks(lines.get("records export", [])):
    fail("records export", "its lines are not the sweep's")
export_path = os.path.join(WORK_DIR, "export.jsonl")
with open(export_path, "w", encoding="utf-8") as f:
    f.write("".join(line + "\n" for line in export_lines))
imported = subprocess.run(
    [CLI, "records", "import", export_path,
     "--records=" + os.path.join(WORK_DIR, "imported.sqlite")],
    capture_output=True, text=True, timeout=300)
n = len(export_lines)
if imported.returncode != 0 or f"{n} lines read, {n} improved the library, 0 refused" \
        not in imported.stderr:
    fail("records import", f"of the export: status {imported.returncode}, {imported.stderr}")

# The schema refuses what is not an output: the moves as version 1 gave them, an unknown
# field, a look-ahead solve with a beam's field, a move whose field is out of range.
play = documents["play, clicks"]
solve = documents["solve, look-ahead"]
analysed = documents["analyse, a saved game"]
listed = documents["records"]
swept = lines["sweep"][0] if lines.get("sweep") else {}
refused = [
    ("version 1's log of texts", dict(play, version=1, log=[m["text"] for m in play["log"]])),
    ("version 1's moves", dict(solve, version=1, moves=[m["text"] for m in solve["moves"]])),
    ("version 2's moves, without their click", dict(play, version=2, log=[
        {k: v for k, v in m.items() if k != "click"} for m in play["log"]])),
    ("a click in lower case", dict(play, log=[dict(play["log"][0], click="f,f")])),
    ("an unknown field", dict(play, extra=True)),
    ("a look-ahead solve with a beam field", dict(solve, optimal=True)),
    ("a move without its cell", dict(play, log=[{k: v for k, v in play["log"][0].items()
                                                 if k != "cell"}])),
    ("a row of 16", dict(play, log=[dict(play["log"][0], row=16)])),
    ("a board of 15 lines", dict(play, board=play["board"][:15])),
    ("a seed as a number", dict(documents["random"], seed=7)),
    ("a code cut short", dict(documents["code"], code=documents["code"]["code"][:-1])),
    ("an analysis without its search", {k: v for k, v in analysed.items() if k != "search"}),
    ("an analysis's value from nowhere known", dict(analysed, positions=[
        dict(analysed["positions"][0], source="guess")] + analysed["positions"][1:])),
    ("an analysis's move as its text", dict(analysed, positions=[
        dict(p, better_click=p["better_click"]["text"].split(" = ")[0]) if p["better_click"]
        else p for p in analysed["positions"]])),
    ("a record with a stray field", dict(listed, records=[dict(listed["records"][0], clicks=[])])),
    ("a record of a position with neither key",
     dict(listed, records=[dict(listed["records"][0], sequence="", board_code="")])),
    ("a line's clicks as one string", dict(swept, clicks=" ".join(
        m["text"].split(" = ")[0] for m in swept["clicks"]))),
    ("a line of both a sequence and a code", dict(swept, board_code=documents["code"]["code"])),
]
for name, doc in refused:
    if whole.is_valid(doc):
        fail("schema", f"accepts {name}")

for line in failures:
    print(line)
sys.exit(1 if failures else 0)
