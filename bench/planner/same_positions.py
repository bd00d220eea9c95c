#!/usr/bin/env python3
"""Two players' think on the very same positions.

A match record's mean think per shot mixes how fast a player decides with
which positions its games lead to: a planner that keeps more stones in
play meets costlier positions. This sends positions drawn from a record
(either side's turns) to two players through the protocol, one after the
other in alternating order so that both meet the machine's load alike,
and reports the mean wall time from GO to BESTSHOT, overall and by stone
(0 to 7, 8 to 14, 15). Each command is sent once the one before it was
read, as the runner does.

usage: same_positions.py RECORD "COMMAND A" "COMMAND B" [--positions 400] [--seed 5]
"""
import argparse
import json
import os
import random
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from protocol_player import Player, format_float  # noqa: E402


def stone_group(shot):
    return "stones 0-7" if shot < 8 else "stones 8-14" if shot < 15 else "stone 15"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("record")
    parser.add_argument("command_a")
    parser.add_argument("command_b")
    parser.add_argument("--positions", type=int, default=400)
    parser.add_argument("--seed", type=int, default=5, help="which positions are drawn")
    args = parser.parse_args()
    with open(args.record) as f:
        rows = [json.loads(line) for line in f]
    last_end = rows[0].get("ends", 8) - 1
    shots = [row for row in rows if row.get("type") == "shot"]
    random.seed(args.seed)
    drawn = random.sample(shots, min(args.positions, len(shots)))
    players = [Player(args.command_a), Player(args.command_b)]
    for player in players:
        player.send("NEWGAME")
        player.send("ISREADY")
        if player.reply() != "READYOK":
            raise SystemExit("same_positions: a player did not answer ISREADY")
    times = {"all": ([], [])}
    for k, row in enumerate(drawn):
        position = "POSITION " + " ".join(format_float(c) for stone in row["position"] for c in stone)
        state = f"SETSTATE {row['shot']} {row['end']} {last_end} {row['side']}"
        for i in (0, 1) if k % 2 == 0 else (1, 0):
            players[i].send(position)
            players[i].send(state)
            start = time.perf_counter()
            players[i].send("GO 300000 300000")
            if not players[i].reply().startswith("BESTSHOT"):
                raise SystemExit("same_positions: a player did not answer GO with BESTSHOT")
            ms = (time.perf_counter() - start) * 1000.0
            for group in ("all", stone_group(row["shot"])):
                times.setdefault(group, ([], []))[i].append(ms)
    for player in players:
        player.close()
    for group in ("all", "stones 0-7", "stones 8-14", "stone 15"):
        if group in times:
            a, b = times[group]
            print(f"{group}: {len(a)} positions, mean {statistics.mean(a):.1f} ms (A) against "
                  f"{statistics.mean(b):.1f} ms (B), A/B {statistics.mean(a) / statistics.mean(b):.3f}")


if __name__ == "__main__":
    main()
