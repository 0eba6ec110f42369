"""The show driver's command line: pictures of the real show on a private
virtual display, for scripts/run.sh on machines without a display and for
scripts/screenshots.sh:

    python3 -m show_driver shots --binary PATH --pictures DIR --out DIR
    python3 -m show_driver film --binary PATH --pictures DIR --grabber LIB --out FILE.webp

(with tools/ on PYTHONPATH, as every user of the package has it)."""

import argparse
import os
import sys

from .shots import film_scenes, take_scene_shots
from .waits import DriverError


def main():
    parser = argparse.ArgumentParser(prog="show_driver", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    shots = sub.add_parser("shots", help="screenshots of both scenes on a virtual display")
    shots.add_argument("--binary", required=True)
    shots.add_argument("--pictures", required=True, help="folder holding the three pictures")
    shots.add_argument("--out", required=True, help="folder for fountain.png and cube.png")
    shots.add_argument("--seconds", type=float, default=2.0,
                       help="how long each scene runs before its screenshot")
    film = sub.add_parser("film", help="an animated WebP of both scenes on a virtual display")
    film.add_argument("--binary", required=True)
    film.add_argument("--pictures", required=True, help="folder holding the three pictures")
    film.add_argument("--grabber", required=True, help="the frame grabber library")
    film.add_argument("--out", required=True, help="the .webp file to write")
    args = parser.parse_args()
    try:
        if args.command == "film":
            code = film_scenes(os.path.abspath(args.binary), os.path.abspath(args.pictures),
                               os.path.abspath(args.grabber), os.path.abspath(args.out))
            print("film:     %s" % args.out)
        else:
            fountain, cube, code = take_scene_shots(os.path.abspath(args.binary),
                                                    os.path.abspath(args.pictures),
                                                    os.path.abspath(args.out), args.seconds)
            print("fountain: %s" % fountain)
            print("cube:     %s" % cube)
    except DriverError as error:
        print("show_driver: %s" % error, file=sys.stderr)
        return 1
    if code != 0:
        print("show_driver: the show ended with exit code %d" % code, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
