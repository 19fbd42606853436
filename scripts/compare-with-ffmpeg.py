#!/usr/bin/env python3
"""Measures zeltra-media-host beside the ffmpeg program on the same work.

Decoding: clips that the ffmpeg program makes from its testsrc2 source
(cached in the work directory) are decoded by `zeltra-media-host decode CLIP`
and by `ffmpeg -i CLIP -f null -`. Encoding: the host's test pattern and
testsrc2 are encoded to H.264 with the same libx264 settings as the host's
encoder uses. Transcoding: H.264 clips go through `zeltra-media-host
transcode CLIP OUT --codec h264` and `ffmpeg -i CLIP -c:v libx264 ... OUT`
with those settings. Every case runs in rounds, the host and ffmpeg in turns
(the one to go first alternates), after one round that is not counted; the
table shows medians. Each run is checked: both programs must decode every
frame of the clip or encode every frame asked for, and both encoders must
report the same x264 settings in their output.

The cost of keeping packets for a decoder fallback: the host decodes the same
clip with its default --fallback-buffer and with --fallback-buffer 0 (keeps
none), in turns, and the table shows the ratio of their times and the peak
memory (ru_maxrss) of each run.

Prints Markdown tables: throughput with the ratio host fps / ffmpeg fps, the
policy's share of the host's runs, the time to the first frame, the
encoders' output sizes and the cost of keeping packets.
"""

import argparse
import datetime
import json
import os
import platform
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FRAME_RATE = 25  # the host's encoder runs at 25 frames per second

# The settings the host's encoder gives libx264 (EncodeTrials.cpp): a bit
# rate, a GOP of 12, at most 2 B-frames, yuv420p, a time base of 1/25, the
# thread count of --threads (0, libx264's automatic choice, by default) and
# no preset, so libx264's own: "medium". The same for the ffmpeg program; the
# script checks that both outputs carry the same x264 options.
FFMPEG_X264 = ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "medium",
               "-g", "12", "-bf", "2"]


class Failure(Exception):
    pass


class Run:
    """One finished run of a program: wall and CPU seconds, the peak resident
    memory in KiB (the child's own ru_maxrss), what it printed."""

    def __init__(self, wall, cpu, maxrss_kib, stdout, stderr):
        self.wall = wall
        self.cpu = cpu
        self.maxrss_kib = maxrss_kib
        self.stdout = stdout
        self.stderr = stderr


def run(command):
    """Runs `command` with its output in temporary files, and waits for it
    with wait4 for the resource use of that child alone."""
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        start = time.perf_counter()
        child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                 text=True)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        done = Run(wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, out.read(), err.read())
    if child.returncode != 0:
        raise Failure(f"{' '.join(command)} exited with {child.returncode}:\n{done.stderr}")
    return done


def ffmpeg_base():
    return ["ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel", "info",
            "-progress", "pipe:1"]


def ffmpeg_frames(progress):
    """The frame count of the last progress report of the ffmpeg program."""
    counts = re.findall(r"^frame=(\d+)$", progress, re.MULTILINE)
    if not counts:
        raise Failure("the ffmpeg program reported no frame count")
    return int(counts[-1])


def ffmpeg_decoder(log):
    match = re.search(r"Stream #\d+:\d+ -> #\d+:\d+ \((\w+) \((\w+)\) ->", log)
    if not match:
        return "?"
    return match.group(1) if match.group(2) == "native" else match.group(2)


def count_packets(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets",
                          "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", path],
                         capture_output=True, text=True, check=True).stdout
    return int(out.strip().rstrip(","))


def x264_options(path):
    """The option string that libx264 writes into the stream it encodes."""
    with open(path, "rb") as stream:
        match = re.search(rb"x264 - core .*? options: ([^\x00]*)", stream.read())
    if not match:
        raise Failure(f"{path}: no x264 settings in the stream")
    return match.group(1).decode("ascii", "replace")


def host_jobs(report):
    """The jobs of a host report: one per input of `decode`, the one job of
    `encode`, the two halves of `transcode`."""
    if "inputs" in report:
        return report["inputs"]
    if "decode" in report:
        return [report["decode"], report["encode"]]
    return [report]


def policy_ms(report):
    """Every policy call of a host run: the factory, the settings file, the
    options, the sort, the filters and the explanation for the report."""
    fields = ["options_ms", "sort_ms", "filter_disabled_ms", "filter_encoder_settings_ms",
              "explain_ms"]
    total = sum(job["timings"].get(field, 0.0) for job in host_jobs(report) for field in fields)
    return total + report["policy_timings"]["create_ms"] + report["policy_timings"]["settings_ms"]


def checked_host_job(label, report, frames):
    """The job that made the output (the encoding half of a transcode), once
    every job of the report has done all `frames` without an error."""
    jobs = host_jobs(report)
    for job in jobs:
        if job.get("error") or job["frames"] != frames:
            raise Failure(f"{label}: the host's {job['kind']} did {job['frames']} of {frames} "
                          f"frames ({job.get('error')})")
    return jobs[-1]


class Case:
    """One row: the host's command and the ffmpeg program's, for `frames`."""

    def __init__(self, label, threads, frames, host, ffmpeg, kind):
        self.label = label
        self.threads = threads
        self.frames = frames
        self.host = host
        self.ffmpeg = ffmpeg
        self.kind = kind  # "decode", "encode" or "transcode"
        self.samples = {"host": [], "ffmpeg": []}  # (wall s, cpu s)
        self.policy = []  # (policy ms, wall ms) of the host's runs
        self.first_frame = []  # the host's in-process ms to its first frame
        self.codecs = {"host": "?", "ffmpeg": "?"}
        self.output_bytes = {}  # encoding: the size of each program's last output
        self.options = None  # encoding: the x264 settings of the first output
        self.repeats = 1  # pairs of runs per round

    def turns(self):
        return [self.run_host, self.run_ffmpeg]

    def run_host(self, keep):
        done = run(self.host)
        report = json.loads(done.stdout)
        job = checked_host_job(self.label, report, self.frames)
        self.codecs["host"] = job["served_codec"]
        if self.kind != "decode":
            self.check_output(job["file"], "the host")
            self.output_bytes["host"] = os.path.getsize(job["file"])
        if keep:
            self.samples["host"].append((done.wall, done.cpu))
            self.policy.append((policy_ms(report), done.wall * 1000))
            if self.kind == "decode":
                self.first_frame.append(job["timings"]["to_first_frame_ms"])

    def run_ffmpeg(self, keep):
        done = run(self.ffmpeg)
        frames = ffmpeg_frames(done.stdout)
        if self.kind == "decode":
            self.codecs["ffmpeg"] = ffmpeg_decoder(done.stderr)
        else:
            self.codecs["ffmpeg"] = "libx264"
            self.check_output(self.ffmpeg[-1], "ffmpeg")
            self.output_bytes["ffmpeg"] = os.path.getsize(self.ffmpeg[-1])
        if frames != self.frames:
            raise Failure(f"{self.label}: ffmpeg did {frames} of {self.frames} frames")
        if keep:
            self.samples["ffmpeg"].append((done.wall, done.cpu))

    def check_output(self, path, who):
        packets = count_packets(path)
        if packets != self.frames:
            raise Failure(f"{self.label}: {who} wrote {packets} of {self.frames} frames")
        options = x264_options(path)
        if self.options is None:
            self.options = options
        elif options != self.options:
            raise Failure(f"{self.label}: the encoders' x264 settings differ:\n"
                          f"{self.options}\n{options}")

    def fps(self, who):
        return self.frames / statistics.median(wall for wall, _ in self.samples[who])

    def ratios(self, start):
        """Host fps / ffmpeg fps of each round, with `start` (seconds per
        program) taken off each run: the two runs of a round are next to each
        other, so a change in the machine's load between rounds cancels."""
        return sorted((ffmpeg_wall - start["ffmpeg"]) / (host_wall - start["host"])
                      for (host_wall, _), (ffmpeg_wall, _)
                      in zip(self.samples["host"], self.samples["ffmpeg"]))

    def cpu_ms_per_frame(self, who):
        return 1000 * statistics.median(cpu for _, cpu in self.samples[who]) / self.frames


class KeepCase:
    """One row of the cost of keeping packets: the host decodes a clip with
    its default --fallback-buffer ("kept") and with --fallback-buffer 0
    ("none"), in turns, `repeats` pairs of runs a round."""

    WALL, CPU, DECODER, MAXRSS, FIRST_FRAME = range(5)  # the fields of a sample

    def __init__(self, label, threads, frames, command, repeats):
        self.label = label
        self.threads = threads
        self.frames = frames
        self.repeats = repeats
        self.commands = {"kept": command, "none": command + ["--fallback-buffer", "0"]}
        # (wall s, CPU s, the served decoder's in-process ms, ru_maxrss KiB,
        # in-process ms to the first frame)
        self.samples = {"kept": [], "none": []}
        self.kept_bytes = {"kept": 0, "none": 0}  # the host's fallback_buffer_peak_bytes

    def turns(self):
        return [lambda keep: self.run_side("kept", keep), lambda keep: self.run_side("none", keep)]

    def run_side(self, side, keep):
        done = run(self.commands[side])
        job = checked_host_job(self.label, json.loads(done.stdout), self.frames)
        served = next(attempt for attempt in job["attempts"] if attempt["outcome"] == "served")
        self.kept_bytes[side] = job["fallback_buffer_peak_bytes"]
        if keep:
            self.samples[side].append((done.wall, done.cpu, served["ms"], done.maxrss_kib,
                                       job["timings"]["to_first_frame_ms"]))

    def ratios(self, field):
        """kept / none of each round for the sample field `field`."""
        return sorted(kept[field] / none[field]
                      for kept, none in zip(self.samples["kept"], self.samples["none"]))

    def median(self, side, field):
        return statistics.median(sample[field] for sample in self.samples[side])


def make_clip(work, codec, size, frames, container, options):
    """A clip of `frames` of testsrc2, made once by the ffmpeg program."""
    path = os.path.join(work, "clips", f"{codec}-{size}-{frames}.{container}")
    if not os.path.exists(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        print(f"making {path}", file=sys.stderr)
        partial = path + ".part." + container
        subprocess.run(["ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
                        "-f", "lavfi", "-i", f"testsrc2=size={size}:rate={FRAME_RATE}",
                        "-frames:v", str(frames), *options, partial], check=True)
        os.replace(partial, path)
    return path


H264_CLIP = ["-c:v", "libx264", "-pix_fmt", "yuv420p"]


def make_clips(work, seconds):
    """The decoding clips: (label, path, frames)."""
    frames = seconds * FRAME_RATE
    clips = [
        ("H.264 320x240", "h264", "320x240", "mp4", H264_CLIP),
        ("H.264 1280x720", "h264", "1280x720", "mp4", H264_CLIP),
        ("H.264 1920x1080", "h264", "1920x1080", "mp4", H264_CLIP),
        ("VP9 1280x720", "vp9", "1280x720", "mkv",
         ["-c:v", "libvpx-vp9", "-b:v", "2M", "-deadline", "good", "-cpu-used", "4",
          "-row-mt", "1"]),
        ("AV1 1280x720", "av1", "1280x720", "mkv", ["-c:v", "libsvtav1", "-preset", "8"]),
    ]
    return [(label, make_clip(work, codec, size, frames, container, options), frames)
            for label, codec, size, container, options in clips]


def host_pattern(args, size, frames):
    """The host's test pattern as raw yuv420p frames, for the ffmpeg program
    to encode the same pictures as the host: encoded by the host at its
    highest bit rate, so close to lossless, and decoded by ffmpeg. Made
    afresh on every run, as the host that draws it may have changed."""
    path = os.path.join(args.work, f"host-pattern-{size}.yuv")
    print(f"making {path}", file=sys.stderr)
    encoded = path + ".mp4"
    subprocess.run([args.host, "encode", encoded, "--codec", "h264", "--size", size,
                    "--frames", str(frames), "--bitrate", "100000"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i",
                    encoded, "-f", "rawvideo", "-pix_fmt", "yuv420p", path], check=True)
    os.remove(encoded)
    return path


def thread_label(threads):
    return "default" if threads is None else str(threads)


def build_cases(args, clips):
    cases = []
    for label, path, frames in clips if "decode" in args.kinds else []:
        for threads in args.threads:
            host = [args.host, "decode", path, "--json"]
            ffmpeg = ffmpeg_base()
            if threads is not None:
                host += ["--threads", str(threads)]
                ffmpeg += ["-threads", str(threads)]
            ffmpeg += ["-i", path, "-f", "null", "-"]
            cases.append(Case(f"decode {label}", threads, frames, host, ffmpeg, "decode"))
    for size, bitrate in (("1280x720", 2000), ("1920x1080", 4000)) if "encode" in args.kinds else []:
        frames = args.encode_frames
        raw = ["-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size, "-framerate",
               str(FRAME_RATE), "-i", host_pattern(args, size, frames)]
        testsrc2 = ["-f", "lavfi", "-i", f"testsrc2=size={size}:rate={FRAME_RATE}"]
        # The same pictures at every thread count; testsrc2, a picture of
        # its own, at the defaults only.
        runs = [("the host's pattern", raw, threads) for threads in args.threads]
        runs.append(("testsrc2", testsrc2, None))
        for source, options, threads in runs:
            host_out = os.path.join(args.work, f"host-{size}.mp4")
            ffmpeg_out = os.path.join(args.work, f"ffmpeg-{size}.mp4")
            host = [args.host, "encode", host_out, "--codec", "h264", "--size", size,
                    "--frames", str(frames), "--bitrate", str(bitrate), "--json"]
            ffmpeg = ffmpeg_base() + options
            if threads is not None:
                host += ["--threads", str(threads)]
                ffmpeg += ["-threads", str(threads)]
            ffmpeg += ["-frames:v", str(frames), *FFMPEG_X264, "-b:v", f"{bitrate}k", "-y",
                       ffmpeg_out]
            cases.append(Case(f"encode H.264 {size} {bitrate} kbit/s, ffmpeg from {source}",
                              threads, frames, host, ffmpeg, "encode"))
    if "transcode" in args.kinds:
        cases += transcode_cases(args)
    return cases


def transcode_cases(args):
    """H.264 clips transcoded to H.264 with the host's encoder settings: the
    host's --threads is the decoder's and the encoder's, so the ffmpeg
    program gets -threads for both."""
    cases = []
    frames = args.transcode_frames
    for size, bitrate in (("1280x720", 2000), ("1920x1080", 4000)):
        clip = make_clip(args.work, "h264", size, frames, "mp4", H264_CLIP)
        host_out = os.path.join(args.work, f"host-transcode-{size}.mp4")
        ffmpeg_out = os.path.join(args.work, f"ffmpeg-transcode-{size}.mp4")
        for threads in args.threads:
            host = [args.host, "transcode", clip, host_out, "--codec", "h264", "--bitrate",
                    str(bitrate), "--json"]
            threading = [] if threads is None else ["-threads", str(threads)]
            if threads is not None:
                host += ["--threads", str(threads)]
            ffmpeg = (ffmpeg_base() + threading + ["-i", clip] + threading
                      + [*FFMPEG_X264, "-b:v", f"{bitrate}k", "-y", ffmpeg_out])
            cases.append(Case(f"transcode H.264 {size} to H.264 {bitrate} kbit/s", threads,
                              frames, host, ffmpeg, "transcode"))
    return cases


def keep_cases(args, clips):
    """The cost of keeping packets, for every decoding clip at each of
    --keep-threads."""
    cases = []
    for label, path, frames in clips if "keep" in args.kinds else []:
        for threads in args.keep_threads:
            command = [args.host, "decode", path, "--json"]
            if threads is not None:
                command += ["--threads", str(threads)]
            cases.append(KeepCase(f"decode {label}", threads, frames, command,
                                  args.keep_repeats))
    return cases


def first_frame_rows(args, clips, cases):
    """ffprobe's wall time to show the first frame, less its wall time to
    start and stop (-version), beside the host's in-process time at the
    default threads."""
    rows = []
    if None not in args.threads:
        return rows
    for label, path, _ in clips:
        probe = ["ffprobe", "-v", "error", "-select_streams", "v:0", "-read_intervals", "%+#1",
                 "-show_entries", "frame=pts", "-of", "csv", path]
        starts, firsts = [], []
        for _ in range(max(9, 2 * args.rounds)):
            starts.append(run(["ffprobe", "-v", "error", "-version"]).wall)
            firsts.append(run(probe).wall)
        case = next((case for case in cases
                     if case.label == f"decode {label}" and case.threads is None), None)
        if case is None:
            continue  # the host ran at the default threads only
        rows.append((label, statistics.median(case.first_frame),
                     1000 * (statistics.median(firsts) - statistics.median(starts)),
                     1000 * statistics.median(firsts)))
    return rows


def print_throughput(cases, start):
    print("| work | threads | host codec | ffmpeg codec | frames | host fps | ffmpeg fps | "
          "host / ffmpeg | less start (lowest, highest) | host CPU ms/frame | "
          "ffmpeg CPU ms/frame |")
    print("|---|---|---|---|---:|---:|---:|---:|---:|---:|---:|")
    none = {"host": 0.0, "ffmpeg": 0.0}
    for case in cases:
        whole, net = case.ratios(none), case.ratios(start)
        print(f"| {case.label} | {thread_label(case.threads)} | {case.codecs['host']} | "
              f"{case.codecs['ffmpeg']} | {case.frames} | {case.fps('host'):.0f} | "
              f"{case.fps('ffmpeg'):.0f} | {statistics.median(whole):.3f} | "
              f"{statistics.median(net):.3f} ({net[0]:.2f}, {net[-1]:.2f}) | "
              f"{case.cpu_ms_per_frame('host'):.2f} | {case.cpu_ms_per_frame('ffmpeg'):.2f} |")
    print()
    print("fps: frames / the median wall time of the whole run. The ratios are medians of "
          "the rounds' ratios; \"less start\" takes each program's start and exit off its "
          "runs.")
    print()
    print(f"Start and exit (`--version`, `-version`): host {1000 * start['host']:.1f} ms, "
          f"ffmpeg {1000 * start['ffmpeg']:.1f} ms.")
    print()


def print_output_sizes(cases):
    if all(case.kind == "decode" for case in cases):
        return
    print("The encoders' outputs, the same x264 settings in both:")
    print()
    print("| work | threads | host (bytes) | ffmpeg (bytes) | host / ffmpeg |")
    print("|---|---|---:|---:|---:|")
    for case in cases:
        if case.kind != "decode":
            host, ffmpeg = case.output_bytes["host"], case.output_bytes["ffmpeg"]
            print(f"| {case.label} | {thread_label(case.threads)} | {host} | {ffmpeg} | "
                  f"{host / ffmpeg:.4f} |")
    print()


def print_policy_share(cases):
    print("The policy's share of the host's runs at the default threads (every policy call: "
          "factory, settings, options, sort, filters, explanation):")
    print()
    print("| work | policy (ms) | run (ms) | share |")
    print("|---|---:|---:|---:|")
    for case in cases:
        if case.threads is not None:
            continue
        policy = statistics.median(ms for ms, _ in case.policy)
        wall = statistics.median(ms for _, ms in case.policy)
        print(f"| {case.label} | {policy:.3f} | {wall:.1f} | {100 * policy / wall:.3f} % |")
    print()


def print_first_frames(first_frames):
    if not first_frames:
        return
    print("Time to the first frame at the default threads: the host's own timing (open the "
          "input, choose, open the decoder, first frame), and ffprobe's run to show the first "
          "frame less its run with -version:")
    print()
    print("| clip | host (ms) | ffprobe, less its start (ms) | ffprobe's whole run (ms) |")
    print("|---|---:|---:|---:|")
    for label, host, probe, whole in first_frames:
        print(f"| {label} | {host:.1f} | {probe:.1f} | {whole:.1f} |")
    print()


def print_keep_cost(keep_cases):
    if not keep_cases:
        return
    print("The cost of keeping packets for a decoder fallback: the host's decode with its "
          "default --fallback-buffer (kept) and with --fallback-buffer 0 (none), in turns. "
          "The ratios are medians of the pairs' kept / none: of the whole run's wall time, "
          "of its CPU time and of the serving decoder's in-process time (lowest, highest); "
          "above 1 is what keeping costs. Peak RSS and first frame (the host's own time to "
          "its first frame): medians of the runs.")
    print()
    print("| decode | threads | frames | pairs | kept peak (bytes) | kept fps | none fps | "
          "wall kept / none | CPU kept / none | decoder kept / none | "
          "peak RSS kept (MiB) | peak RSS none (MiB) | first frame kept (ms) | "
          "first frame none (ms) |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for case in keep_cases:
        ratios = {field: case.ratios(field) for field in (case.WALL, case.CPU, case.DECODER)}
        shown = {field: f"{statistics.median(values):.3f} ({values[0]:.2f}, {values[-1]:.2f})"
                 for field, values in ratios.items()}
        fps = {side: case.frames / case.median(side, case.WALL) for side in ("kept", "none")}
        rss = {side: case.median(side, case.MAXRSS) / 1024 for side in ("kept", "none")}
        first = {side: case.median(side, case.FIRST_FRAME) for side in ("kept", "none")}
        print(f"| {case.label} | {thread_label(case.threads)} | {case.frames} | "
              f"{len(ratios[case.WALL])} | {case.kept_bytes['kept']} | {fps['kept']:.0f} | "
              f"{fps['none']:.0f} | {shown[case.WALL]} | {shown[case.CPU]} | "
              f"{shown[case.DECODER]} | {rss['kept']:.1f} | {rss['none']:.1f} | "
              f"{first['kept']:.1f} | {first['none']:.1f} |")
    print()


def print_machine(args, loads):
    model = "?"
    with open("/proc/cpuinfo", encoding="utf-8") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    version = subprocess.run(["ffmpeg", "-version"], capture_output=True, text=True,
                             check=True).stdout.splitlines()[0]
    print(f"Medians of {args.rounds} rounds, host and ffmpeg in turns, after one round not "
          f"counted; {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC; "
          f"nproc {len(os.sched_getaffinity(0))}, {model}; {version.split(' Copyright')[0]}; "
          f"{platform.system()} {platform.release()}; load average (1, 5, 15 min) "
          f"{describe_load(loads[0])} at the start, {describe_load(loads[1])} at the end.")


def describe_load(load):
    return ", ".join(f"{figure:.2f}" for figure in load)


def print_tables(args, cases, keep_cases, starts, first_frames, loads):
    start = {who: statistics.median(walls) for who, walls in starts.items()}
    print_throughput(cases, start)
    print_output_sizes(cases)
    print_policy_share(cases)
    print_first_frames(first_frames)
    print_keep_cost(keep_cases)
    print_machine(args, loads)


KINDS = ("decode", "encode", "transcode", "keep")


def parse_kinds(text):
    kinds = text.split(",")
    unknown = [kind for kind in kinds if kind not in KINDS]
    if unknown or not kinds:
        raise argparse.ArgumentTypeError(f"not a kind of work: {','.join(unknown)}")
    return kinds


def parse_threads(text):
    return [None if item == "default" else int(item) for item in text.split(",")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", required=True, help="the zeltra-media-host program")
    parser.add_argument("--work", required=True, help="directory for the clips and outputs")
    parser.add_argument("--rounds", type=int, default=5, help="counted rounds (default 5)")
    parser.add_argument("--seconds", type=int, default=20,
                        help="length of the decoding clips at 25 frames/s (default 20: the "
                        "programs' start would outweigh shorter ones)")
    parser.add_argument("--encode-frames", type=int, default=100,
                        help="frames per encode (default 100)")
    parser.add_argument("--transcode-frames", type=int, default=100,
                        help="frames of the transcoding clips (default 100)")
    parser.add_argument("--threads", type=parse_threads, default=parse_threads("1,4,default"),
                        help="thread counts, 'default' for each program's own "
                        "(default 1,4,default)")
    parser.add_argument("--keep-threads", type=parse_threads, default=parse_threads("1,default"),
                        help="thread counts of the host's decodes that measure the cost of "
                        "keeping packets (default 1,default)")
    parser.add_argument("--keep-repeats", type=int, default=3,
                        help="pairs of those decodes a round (default 3)")
    parser.add_argument("--kinds", type=parse_kinds, default=parse_kinds(",".join(KINDS)),
                        help="the kinds of work measured, of " + ",".join(KINDS)
                        + " (default all; keep: the cost of keeping packets)")
    args = parser.parse_args()
    if min(args.rounds, args.seconds, args.encode_frames, args.transcode_frames,
           args.keep_repeats) < 1:
        parser.error("--rounds, --seconds, --encode-frames, --transcode-frames and "
                     "--keep-repeats must be positive")
    for program in ("ffmpeg", "ffprobe"):
        if shutil.which(program) is None:
            parser.error(f"the {program} program is not installed")
    os.makedirs(args.work, exist_ok=True)

    loads = [os.getloadavg()]
    try:
        clips = make_clips(args.work, args.seconds)
        cases = build_cases(args, clips)
        kept = keep_cases(args, clips)
        starts = {"host": [], "ffmpeg": []}
        start_commands = {"host": [args.host, "--version"], "ffmpeg": ["ffmpeg", "-version"]}
        for round_index in range(args.rounds + 1):
            keep = round_index > 0
            print(f"round {round_index} of {args.rounds}"
                  f"{'' if keep else ' (warm-up, not counted)'}", file=sys.stderr)
            for case in cases + kept:
                turns = case.turns()
                for repeat in range(case.repeats):
                    for turn in turns if (round_index + repeat) % 2 == 0 else reversed(turns):
                        turn(keep)
            for who, command in start_commands.items():
                wall = run(command).wall
                if keep:
                    starts[who].append(wall)
        first_frames = first_frame_rows(args, clips, cases)
    except (Failure, subprocess.CalledProcessError) as error:
        print(f"compare-with-ffmpeg: {error}", file=sys.stderr)
        return 1
    loads.append(os.getloadavg())
    print_tables(args, cases, kept, starts, first_frames, loads)
    return 0


if __name__ == "__main__":
    sys.exit(main())
