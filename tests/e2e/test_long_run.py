"""A long run of both scenes, judged by the heap as malloc counts it."""

import pytest
from show_driver import check
from show_fixture import copy_default_pictures


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


# The long run is judged in stretches of frames. The libraries below the show
# keep pools that grow by a megabyte now and then until they fit the load
# (the software renderer takes another scene buffer when its threads fall
# behind, so when depends on how busy the machine is), while a leak takes some
# bytes on every frame or every few. The heap's floor (its least value over a
# stretch, below any short-lived buffer) therefore settles in a sound show and
# never in a leaking one: the run goes on until the floor has held still over
# FLAT_STRETCHES stretches in a row, and fails if it has not after
# MAX_STRETCHES.
WARM_UP_FRAMES = 1024  # start-up, first frames of each scene
STRETCH_FRAMES = 2048
SWITCH_FRAMES = 512  # Space every so many frames: both scenes in every stretch
FLAT_STRETCHES = 3
FLAT_BYTES = 2048  # a third of a byte per frame over the flat stretches
MIN_STRETCHES = FLAT_STRETCHES + 1
MAX_STRETCHES = 16
POOL_BYTES = 16 * 1024 * 1024  # what the pools may take in all after the warm-up
RESIDENT_KIB = 32 * 1024


def heap_floors(samples):
    """The least heap value of each complete stretch after the warm-up, in order."""
    floors = {}
    for frame, heap in samples:
        if frame >= WARM_UP_FRAMES:
            stretch = (frame - WARM_UP_FRAMES) // STRETCH_FRAMES
            floors[stretch] = min(heap, floors.get(stretch, heap))
    last = samples[-1][0] if samples else 0
    complete = max(0, (last - WARM_UP_FRAMES + 1) // STRETCH_FRAMES)
    return [floors[k] for k in range(complete) if k in floors]


def heap_settled(floors):
    """Whether the floors of the last FLAT_STRETCHES stretches and the one
    before them all lie within FLAT_BYTES of each other."""
    last = floors[-1 - FLAT_STRETCHES:]
    return len(floors) >= MIN_STRETCHES and max(last) - min(last) <= FLAT_BYTES


@pytest.mark.starts_first
def test_long_run(fx):
    """Thousands of frames in both scenes, switched by Space, until the heap
    settles; a leak of a byte a frame never lets it. The
    measure is the heap's live bytes, counted by malloc itself (the frame counter
    records them every 64 frames): the resident size moves by a few megabytes
    with the software renderer's pools and heap fragmentation, and is only
    bounded loosely."""
    copy_default_pictures(fx.paths, fx.workdir)
    fx.screen(640, 480)
    fx.start()
    window = fx.window()
    switches = 0
    floors = []
    resident_start = None
    while not heap_settled(floors) and len(floors) < MAX_STRETCHES:
        switches += 1
        fx.wait_frames(switches * SWITCH_FRAMES, "frame %d of the long run"
                       % (switches * SWITCH_FRAMES))
        fx.press(window, "space")
        if resident_start is None and fx.frames() >= WARM_UP_FRAMES:
            resident_start = rss_kib(fx.show.pid)
        floors = heap_floors(fx.heap_samples())
    resident_end = rss_kib(fx.show.pid)
    frames = fx.frames()
    growth = [b - a for a, b in zip(floors, floors[1:])]
    print("long run: %d frames, %d switches of scene; heap floor per %d frames from frame %d: "
          "%s KiB; growth between them: %s bytes; resident %d KiB, then %d KiB"
          % (frames, switches, STRETCH_FRAMES, WARM_UP_FRAMES,
             ", ".join(str(f // 1024) for f in floors), ", ".join(str(g) for g in growth),
             resident_start, resident_end))
    check(heap_settled(floors),
          "the heap never held still for %d stretches of %d frames in %d: it grew by %s "
          "bytes from one stretch to the next"
          % (FLAT_STRETCHES, STRETCH_FRAMES, len(floors), ", ".join(str(g) for g in growth)))
    check(floors[-1] - floors[0] < POOL_BYTES, "the heap grew by %d KiB after the warm-up"
          % ((floors[-1] - floors[0]) // 1024))
    check(resident_end - resident_start < RESIDENT_KIB, "the resident size grew by %d KiB"
          % (resident_end - resident_start))
    fx.quit_with_escape(window)
