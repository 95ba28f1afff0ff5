#!/usr/bin/env python3
"""Prints the benchmark table of scripts/bench-table from Google Benchmark JSON files.

Usage: bench_table.py DIR PROGRAM...   (reads DIR/PROGRAM.json for each program)

Every figure is a cost (time, CPU share, memory), so that the ratio figure / floor reads the
same way on every row: how many times the floor's cost the figure costs.
"""
import json
import os
import re
import sys

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def time_ns(run):
    return run["real_time"] * UNIT_NS[run["time_unit"]]


def per_byte_ns(run):
    return 1e9 / run["bytes_per_second"]


def per_item_ns(run):
    return 1e9 / run["items_per_second"]


def counter(name):
    return lambda run: run[name]


def copy_of_chunk(memcpy_run, chunk_bytes):
    """memcpy's cost per byte times one event's bytes: the copy of that event's chunk."""
    return per_byte_ns(memcpy_run) * chunk_bytes


def property_names():
    """FM_PROP_... names by number, from selvor's header."""
    header = os.path.join(os.path.dirname(__file__), "..", "include", "selvor.h")
    try:
        with open(header, encoding="utf-8") as f:
            return {int(n): name for name, n in re.findall(r"FM_PROP_(\w+) = (\d+)", f.read())}
    except OSError:
        return {}


PROPS = property_names()


STREAMS = {"Clean": "clean", "TenPercentErrored": "10% errored", "Garbage": "garbage"}


def stream(m):
    return STREAMS.get(m.group(1), m.group(1))


def prop(m):
    number = int(m.group(1))
    return PROPS.get(number, str(number))


# Each rule: program, run-name pattern, then rows of
#   (label, value, unit, floor run name or None ("@": the same run), floor label, floor value).
# Labels and floor names may use the pattern's groups as {1}, {2}, and {prop} (the property's
# name) or {stream} (the kind of stream) for the first group.
RULES = [
    ("fm_control_bench", r"BM_Feed(\w+)/(\d+)", [
        ("synchroniser, {stream} stream, {2}-byte chunks", per_byte_ns, "ns/byte",
         "BM_Memcpy/{2}", "memcpy of the same chunks", per_byte_ns)]),
    ("fm_control_bench", r"BM_OnRdsData/(\d+)", [
        ("RDS-data event of {1} bytes to queued record", time_ns, "ns/event",
         "BM_Memcpy/{1}", "memcpy of {1} bytes", copy_of_chunk)]),
    ("rds_decoder_bench", r"BM_DecodeGroupDetached", [
        ("tavrin, both views, a group at a time, no debugger", per_item_ns, "ns/group",
         "BM_Libv4l2rds", "libv4l2rds, same groups", per_item_ns)]),
    ("rds_decoder_bench", r"BM_DecodeGroupNullSink", [
        ("tavrin, both views, debugger dropping lines", per_item_ns, "ns/group",
         "BM_Libv4l2rds", "libv4l2rds, same groups", per_item_ns)]),
    ("rds_decoder_bench", r"BM_PumpBatches", [
        ("tavrin, both views, batches of 4 (the pump)", per_item_ns, "ns/group",
         "BM_Libv4l2rds", "libv4l2rds, same groups", per_item_ns)]),
    ("rds_decoder_bench", r"BM_FirstNameAfterTune", [
        ("first PS after a tune, handset code 2, median", counter("handset_median_groups"),
         "groups", "@", "all four PS segments clean, median", counter("lower_bound_median_groups")),
        ("first PS after a tune, full view, median", counter("full_median_groups"), "groups",
         "@", "all four PS segments clean, median", counter("lower_bound_median_groups")),
        ("  median ratio to the lower bound, handset", counter("handset_median_ratio"), "x",
         None, None, None),
        ("  median ratio to the lower bound, full view", counter("full_median_ratio"), "x",
         None, None, None),
        ("  wrong first names, handset", counter("handset_wrong_first_names"), "starts",
         "@", "starts", counter("starts")),
        ("  wrong first names, full view", counter("full_wrong_first_names"), "starts",
         "@", "starts", counter("starts")),
        ("  no name by the log's end or 1500 groups, handset", counter("handset_missed"), "starts",
         "@", "starts", counter("starts")),
        ("  no name by the log's end or 1500 groups, full view", counter("full_missed"), "starts",
         "@", "starts", counter("starts"))]),
    ("rds_decoder_bench", r"BM_FirstNameOfStationHeardBefore", [
        ("PS of a station heard before, handset code 2, median",
         counter("handset_median_groups"), "groups", "@", "all four PS segments clean, median",
         counter("lower_bound_median_groups")),
        ("PS of a station heard before, full view, median", counter("full_median_groups"),
         "groups", "@", "all four PS segments clean, median",
         counter("lower_bound_median_groups")),
        ("  wrong names, handset", counter("handset_wrong_first_names"), "starts",
         "@", "starts", counter("starts")),
        ("  wrong names, full view", counter("full_wrong_first_names"), "starts",
         "@", "starts", counter("starts"))]),
    ("fm_stack_sim_bench", r"BM_GenerateGroups", [
        ("simulator: generate a group", per_item_ns, "ns/group", None, None, None)]),
    ("fm_stack_sim_bench", r"BM_StreamBytes/(\d+)", [
        ("simulator: take {1} stream bytes", time_ns, "ns/call", None, None, None)]),
    ("fm_stack_sim_bench", r"BM_StackStreamingAtRealRate/(\d+)", [
        ("simulator streaming at the real rate, CPU", counter("cpu_share_percent"),
         "% of a core", None, None, None)]),
    ("fm_session_bench", r"BM_RdsEventToClientVsPingPong", [
        ("RDS event to client holding the record, p50", counter("rds_p50_us"), "us",
         "@", "event ping-pong, same iterations, p50", counter("ping_p50_us")),
        ("RDS event to client holding the record, p99", counter("rds_p99_us"), "us",
         "@", "event ping-pong, same iterations, p99", counter("ping_p99_us"))]),
    ("fm_session_bench", r"BM_SetProp/property:(\d+)", [
        ("FMSetProp {prop}", time_ns, "ns/call", None, None, None)]),
    ("fm_session_bench", r"BM_GetProp/property:(\d+)", [
        ("FMGetProp {prop}", time_ns, "ns/call", None, None, None)]),
    ("chain_bench", r"BM_ChainThroughput", [
        ("chain, stack event to decoded group, 10 groups an event",
         lambda r: 1e9 / r["groups/s"], "ns/group", None, None, None)]),
    ("chain_bench", r"BM_ChainLatency", [
        ("chain latency, stack event to client callback, p50", counter("p50_us"), "us",
         "BM_EventPingPong", "event hop to a waiting thread, p50", counter("p50_us")),
        ("chain latency, stack event to client callback, p99", counter("p99_us"), "us",
         "BM_EventPingPong", "event hop to a waiting thread, p99", counter("p99_us"))]),
    ("chain_bench", r"BM_ChainCpuAtRealRate/(\d+)", [
        ("chain CPU at the real RDS rate ({1} s)", counter("chain_cpu_percent_of_core"),
         "% of a core", "BM_EventHopCpuAtRealRate/{1}", "bare event hops at that rate",
         counter("hop_cpu_percent_of_core")),
        ("  of which on the stack's thread", counter("stack_thread_part_percent"),
         "% of a core", None, None, None)]),
    ("listen_bench", r"BM_ListenCpuAtRealRate/(\d+)", [
        ("fmradio listen, chain and loop, at the real RDS rate ({1} s)",
         counter("cpu_percent_of_core"), "% of a core", "@",
         "bare event hops, same seconds", counter("hop_cpu_percent_of_core"))]),
    ("listen_bench", r"BM_ListenPolledCpuAtRealRate/(\d+)", [
        ("  the same, polled every 100 ms with a full snapshot (as before)",
         counter("cpu_percent_of_core"), "% of a core", "@",
         "bare event hops, same seconds", counter("hop_cpu_percent_of_core"))]),
    ("listen_bench", r"BM_ChainAloneCpuAtRealRate/(\d+)", [
        ("  the chain alone, same groups, no client", counter("cpu_percent_of_core"),
         "% of a core", "@", "bare event hops, same seconds",
         counter("hop_cpu_percent_of_core"))]),
    ("sdr_fm_bench", r"BM_FmReceiver/(\d+)", [
        ("FmReceiver, {1} S/s I/Q to multiplex and 48 kHz stereo",
         lambda r: 100 * r["core_share"], "% of a core", None, None, None)]),
    ("sdr_fm_bench", r"BM_MpxDecoder/(\d+)", [
        ("MpxDecoder alone, {1} Hz multiplex", lambda r: 100 * r["core_share"], "% of a core",
         None, None, None)]),
    ("sdr_rds_bench", r"BM_Demodulate240k/(\d+)", [
        ("RDS demodulator, 240 kHz multiplex, {1}-sample chunks", counter("ns_per_sample"),
         "ns/sample", None, None, None)]),
    ("sdr_rds_bench", r"BM_Modulate240k", [
        ("RDS modulator, 240 kHz multiplex", counter("ns_per_sample"), "ns/sample",
         None, None, None)]),
    ("chain_bench", r"BM_ChainMemoryOverHours/(\d+)", [
        ("chain resident memory after 1 minute of RDS", counter("rss_after_minute_KiB"),
         "KiB", None, None, None),
        ("chain resident memory after 1 hour", counter("rss_after_hour_KiB"), "KiB",
         None, None, None),
        ("chain resident memory after {1} hours", counter("rss_at_end_KiB"), "KiB",
         None, None, None)]),
]

# Runs that serve as floors or peers only.
FLOORS = {("fm_control_bench", r"BM_Memcpy/\d+"), ("rds_decoder_bench", r"BM_Libv4l2rds"),
          ("chain_bench", r"BM_EventPingPong"), ("chain_bench", r"BM_EventHopCpuAtRealRate/\d+"),
          ("listen_bench", r"BM_EventHopCpuAtRealRate/\d+")}


def base_name(run):
    """The run's name without the suffixes of fixed iterations and real time."""
    return re.sub(r"(/iterations:\d+|/real_time)+$", "", run["run_name"])


def fmt(v):
    if v is None:
        return "-"
    a = abs(v)
    if a >= 100:
        return f"{v:.0f}"
    if a >= 10:
        return f"{v:.1f}"
    if a >= 1:
        return f"{v:.2f}"
    return f"{v:.3g}"


def scaled(value, floor, unit):
    """Nanoseconds of large figures as microseconds or milliseconds; the floor alike."""
    if not unit.startswith("ns"):
        return value, floor, unit
    for factor, name in ((1e6, "ms"), (1e3, "us")):
        if value >= 10 * factor:
            return value / factor, None if floor is None else floor / factor, name + unit[2:]
    return value, floor, unit


def expand(template, m):
    if template is None:
        return None
    text = template
    for field, fn in (("{prop}", prop), ("{stream}", stream)):
        if field in text:
            text = text.replace(field, fn(m))
    for i, g in enumerate(m.groups(), start=1):
        text = text.replace("{%d}" % i, g)
    return text


def main():
    directory, programs = sys.argv[1], sys.argv[2:]
    runs = {}
    order = []
    for p in programs:
        path = os.path.join(directory, p + ".json")
        if not os.path.exists(path):
            continue
        try:
            with open(path, encoding="utf-8") as f:
                benchmarks = json.load(f)["benchmarks"]
        except (OSError, ValueError, KeyError) as e:
            print(f"bench_table: {path}: {e}", file=sys.stderr)
            continue
        for run in benchmarks:
            if run.get("run_type", "iteration") != "iteration":
                continue
            key = (p, base_name(run))
            runs[key] = run
            order.append(key)

    rows = []
    for p, name in order:
        run = runs[(p, name)]
        if any(p == fp and re.fullmatch(pat, name) for fp, pat in FLOORS):
            continue
        matched = False
        for rp, pattern, figures in RULES:
            m = re.fullmatch(pattern, name) if rp == p else None
            if not m:
                continue
            matched = True
            for figure in figures:
                label, value_fn, unit, floor_name, floor_label, floor_fn = figure
                label = expand(label, m)
                if run.get("error_occurred"):
                    rows.append((label, "skipped: " + run.get("error_message", ""), "-", "-", "-"))
                    break
                value = value_fn(run)
                floor_cell, floor_v = "-", None
                if floor_name is not None:
                    floor_run = run if floor_name == "@" else runs.get((p, expand(floor_name, m)))
                    if floor_run is not None and not floor_run.get("error_occurred"):
                        floor_v = (floor_fn(floor_run, int(m.group(1)))
                                   if floor_fn is copy_of_chunk else floor_fn(floor_run))
                        floor_cell = expand(floor_label, m)
                ratio = value / floor_v if floor_v else None
                value, floor_v, unit = scaled(value, floor_v, unit)
                rows.append((label, f"{fmt(value)} {unit}", floor_cell,
                             f"{fmt(floor_v)} {unit}" if floor_v is not None else "-",
                             fmt(ratio)))
            break
        if not matched:
            # A benchmark no rule knows yet: its time per iteration, without a floor.
            rows.append((f"{p} {name}", f"{fmt(run['real_time'])} {run['time_unit']}",
                         "-", "-", "-"))

    head = ("figure", "value", "floor or peer (same run)", "floor value", "ratio")
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]
    line = lambda r: "| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |"
    print(line(head))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))


if __name__ == "__main__":
    main()
