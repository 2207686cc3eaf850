#!/usr/bin/env bash
# Makes the image fixtures and their reference decodes with ImageMagick (and cjpeg/djpeg from
# libjpeg-turbo-progs). The outputs are checked in; run this again only to change them.
#   <name>.<ext>         the file the engine reads
#   <name>.<ext>.rgba    ImageMagick's decode of it: width x height x 4 bytes, rows from the top
set -euo pipefail
cd "$(dirname "$0")/fixtures"
rm -f ./*
W=16 H=12
# A colourful source with a ramp of transparency and one fully transparent corner.
convert -size ${W}x${H} -seed 7 plasma:fractal \( -size ${H}x${W} gradient:white-gray30 -rotate 90 \) \
  -alpha off -compose copy_opacity -composite -fill none -draw "color 0,0 point" -depth 8 src.png
convert src.png -alpha off -depth 8 -define png:color-type=2 -strip rgb.png
convert src.png -depth 8 -define png:color-type=6 -strip rgba.png
convert src.png -colorspace gray -alpha off -depth 8 -define png:color-type=0 -define png:bit-depth=8 -strip grey.png
convert src.png -colorspace gray -alpha off -threshold 50% -depth 1 -type bilevel -strip grey1.png
convert src.png -colorspace gray -depth 8 -type GrayscaleAlpha PNG:greyalpha.png
convert src.png -channel A -threshold 50% +channel -strip PNG8:palette.png
convert src.png -depth 16 -define png:color-type=6 -define png:bit-depth=16 -strip rgba16.png
convert src.png -alpha off -interlace PNG -define png:color-type=2 -strip interlaced.png
convert src.png -alpha off -type TrueColor -depth 8 tga24.tga
convert src.png -type TrueColorAlpha -depth 8 tga32.tga
convert src.png -type TrueColorAlpha -depth 8 -compress RLE tga32rle.tga
convert src.png -alpha off -type TrueColor -depth 8 -compress RLE tga24rle.tga
convert src.png -alpha off -quality 90 rgb.jpg
convert src.png -alpha off -colorspace gray -quality 90 grey.jpg
convert src.png -alpha off -colorspace CMYK -quality 90 cmyk.jpg
convert src.png -alpha off -quality 90 -interlace JPEG progressive.jpg
head -c 420 rgb.jpg > truncated.jpg
for f in *.png *.tga *.jpg; do
  [ "$f" = src.png ] && continue
  [ "$f" = truncated.jpg ] && continue
  # ImageMagick keeps a TGA's bottom-left origin as metadata; -auto-orient applies it.
  convert "$f" -auto-orient -colorspace sRGB -alpha on -depth 8 "rgba:$f.rgba"
done
rm -f src.png
identify -format '%f %wx%h %[type]\n' *.png *.tga *.jpg
