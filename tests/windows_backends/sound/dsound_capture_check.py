#!/usr/bin/env python3
"""Plays the capture probe's sounds through Wine's DirectSound into an ALSA file device and
measures the recordings with sox: the tone's frequency and length, the volume curve, the pan
and the pitch. Wine writes float32 stereo at 48 kHz."""
import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile

RATE = 48000


def run_probe(args, test, home, extra_env=None):
    capture = os.path.join(home, "capture.raw")
    if os.path.exists(capture):
        os.remove(capture)
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm.!default { type file; slave.pcm "null"; file "%s"; format "raw" }\n' % capture)
    env = dict(os.environ, HOME=home)
    env.update(extra_env or {})
    result = subprocess.run(args.wine + [args.probe, "--gtest_brief=1", "--gtest_filter=CaptureProbe." + test],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    output = result.stdout.decode(errors="replace")
    if result.returncode != 0:
        raise AssertionError("probe %s failed:\n%s" % (test, output))
    data = open(capture, "rb").read() if os.path.exists(capture) else b""
    return data


def frames(data):
    n = len(data) // 8
    return struct.unpack("<%df" % (2 * n), data[: n * 8])


def tone_span(samples, threshold=0.01):
    """First and last frame where either channel is audible."""
    n = len(samples) // 2
    first = last = None
    for i in range(n):
        if abs(samples[2 * i]) > threshold or abs(samples[2 * i + 1]) > threshold:
            if first is None:
                first = i
            last = i
    return first, last


def sox_stat(args, path, start, length, channel):
    command = [args.sox, "-t", "raw", "-e", "floating-point", "-b", "32", "-r", str(RATE), "-c", "2", path,
               "-n", "trim", "%ds" % start, "%ds" % length, "remix", str(channel), "stat"]
    text = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT).stdout.decode()
    rms = float(re.search(r"RMS\s+amplitude:\s+([-0-9.e]+)", text).group(1))
    freq = float(re.search(r"Rough\s+frequency:\s+([-0-9.e]+)", text).group(1))
    return rms, freq


def measure(args, home, test):
    data = run_probe(args, test, home)
    if not data:
        raise AssertionError("%s: nothing was captured" % test)
    path = os.path.join(home, test + ".raw")
    with open(path, "wb") as f:
        f.write(data)
    samples = frames(data)
    first, last = tone_span(samples)
    if first is None:
        raise AssertionError("%s: the capture is silent" % test)
    length = last - first + 1
    # Measure the steady middle of the tone, away from its edges.
    start, span = first + length // 10, length * 8 // 10
    left = sox_stat(args, path, start, span, 1)
    right = sox_stat(args, path, start, span, 2)
    return {"length": length, "left": left, "right": right}


def check(condition, message, failures):
    print(("ok   " if condition else "FAIL ") + message)
    if not condition:
        failures.append(message)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", nargs="+", required=True)
    parser.add_argument("--sox", required=True)
    parser.add_argument("probe")
    args = parser.parse_args()
    failures = []
    with tempfile.TemporaryDirectory(prefix="braxo-capture-") as home:
        tone = measure(args, home, "Tone")
        check(abs(tone["left"][1] - 440) < 10, "440 Hz tone measures %.1f Hz" % tone["left"][1], failures)
        check(abs(tone["length"] - RATE) < RATE * 0.02, "a one-second sound lasts %d frames" % tone["length"],
              failures)
        check(abs(tone["left"][0] - tone["right"][0]) < 0.01, "centre pan plays both sides alike", failures)

        half = measure(args, home, "HalfVolume")
        db = 20 * __import__("math").log10(half["left"][0] / tone["left"][0])
        check(abs(db + 10) < 0.5, "volume 0.5 lowers the level by %.2f dB" % db, failures)

        pan = measure(args, home, "PanRight")
        check(pan["left"][0] < 0.001 and pan["right"][0] > 0.05,
              "pan 1 leaves the left side silent (RMS %.5f / %.5f)" % (pan["left"][0], pan["right"][0]), failures)

        pitch = measure(args, home, "DoublePitch")
        check(abs(pitch["left"][1] - 880) < 20, "pitch 2 measures %.1f Hz" % pitch["left"][1], failures)
        check(abs(pitch["length"] - RATE // 2) < RATE * 0.02, "at pitch 2 the sound lasts %d frames" %
              pitch["length"], failures)

        run_probe(args, "SoundSetUp", home)
        print("ok   the sound set-up runs SoundImpVELM")
        run_probe(args, "SoundSetUp", home, {"WINEDLLOVERRIDES": os.environ.get("WINEDLLOVERRIDES", "") + ";dsound=d",
                                            "BRAXO_EXPECT_NO_DIRECTSOUND": "1"})
        print("ok   without DirectSound the null implementation takes over")
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
