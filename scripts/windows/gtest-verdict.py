#!/usr/bin/env python3
"""Judges a Google Test run by its XML report (Wine's exit codes cannot be trusted).

gtest-verdict.py REPORT.xml EXIT_CODE: exits 0 when the report names at least one
test and records no failure and no error, 1 otherwise, and says why.
"""
import sys
import xml.etree.ElementTree as ET

report, exit_code = sys.argv[1], sys.argv[2]
try:
    root = ET.parse(report).getroot()
except ET.ParseError as error:
    print(f"wine-run: the test report is unreadable ({error})", file=sys.stderr)
    sys.exit(1)
cases = root.findall(".//testcase")
failed = [c for c in cases if c.find("failure") is not None or c.find("error") is not None]
ran = [c for c in cases if c.get("result", "completed") == "completed" and c.get("status", "run") == "run"]
if not cases:
    print("wine-run: the test report names no test", file=sys.stderr)
    sys.exit(1)
if failed:
    for c in failed:
        print(f"wine-run: FAILED {c.get('classname')}.{c.get('name')}", file=sys.stderr)
    sys.exit(1)
if exit_code != "0":
    print(f"wine-run: the report records no failure ({len(ran)} run); the exit code {exit_code} is not trusted under Wine",
          file=sys.stderr)
sys.exit(0)
