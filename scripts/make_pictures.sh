#!/usr/bin/env bash
# Draws the packaged pictures of the first scene: the splash and the two consent pages.
# Needs ImageMagick and the DejaVu fonts (apt-get install imagemagick fonts-dejavu-core).
# The results are committed; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-assets}
im=$(command -v convert-im6.q16 || command -v magick || command -v convert)
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
[ -f "$font" ] && [ -f "$bold" ] || { echo "make_pictures: DejaVu fonts missing" >&2; exit 1; }
w=640 h=360
jpeg=(-strip -sampling-factor 4:2:0 -quality 82 -interlace none)

# Splash: the title over a dusk city skyline, with a robot standing in front of it.
"$im" -size ${w}x${h} gradient:'#1b2a4a'-'#e0753a' \
  -fill '#0d1424' \
  -draw "rectangle 0,250 640,360" \
  -draw "rectangle 20,170 70,260" -draw "rectangle 80,130 120,260" -draw "rectangle 130,190 190,260" \
  -draw "rectangle 430,150 480,260" -draw "rectangle 490,110 530,260" -draw "rectangle 540,180 620,260" \
  -fill '#f2c14e' \
  -draw "rectangle 90,145 96,151" -draw "rectangle 104,165 110,171" -draw "rectangle 500,125 506,131" \
  -draw "rectangle 512,160 518,166" -draw "rectangle 445,170 451,176" \
  -fill '#9aa7b8' -stroke '#3c4658' -strokewidth 2 \
  -draw "roundrectangle 298,112 342,148 6,6" \
  -draw "roundrectangle 286,152 354,228 8,8" \
  -draw "rectangle 266,158 282,214" -draw "rectangle 358,158 374,214" \
  -draw "rectangle 294,230 314,300" -draw "rectangle 326,230 346,300" \
  -fill '#4fd1ff' -stroke none -draw "rectangle 306,124 316,132" -draw "rectangle 324,124 334,132" \
  -fill '#e0753a' -draw "circle 320,190 320,178" \
  -font "$bold" -pointsize 58 -fill white -stroke '#0d1424' -strokewidth 3 \
  -gravity north -annotate +0+28 'ROBOSHIFT' \
  -font "$font" -pointsize 20 -stroke none -fill '#ffe9c7' \
  -gravity south -annotate +0+22 'Transform. Fly. Fight.' \
  "${jpeg[@]}" "$out/UserSplash.jpg"

# A consent page: a card with the question, the box (ticked on the second page) and, once
# ticked, the OK button. The buttons of the scene lie over the drawn ones.
page() {
    local file=$1 ticked=$2
    local args=(-size ${w}x${h} gradient:'#22324f'-'#0f1a2e'
      -fill '#f7f8fb' -stroke '#c9d1de' -strokewidth 2 -draw "roundrectangle 60,30 580,330 18,18"
      -stroke none -font "$bold" -pointsize 28 -fill '#1b2a4a' -gravity north -annotate +0+50 'Your privacy matters'
      -font "$font" -pointsize 15 -fill '#37425a' -gravity northwest
      -annotate +90+100 'We show ads to keep this game free. Our ad partners may use'
      -annotate +90+122 'your device identifier to show ads that suit your interests.'
      -annotate +90+150 'You can change your choice at any time from the main menu,'
      -annotate +90+172 'where you can also read the full privacy policy.'
      -fill white -stroke '#1b2a4a' -strokewidth 3 -draw "roundrectangle 92,214 124,246 4,4"
      -stroke none -font "$font" -pointsize 17 -fill '#1b2a4a' -annotate +140+218 'I agree to personalised ads')
    if [ "$ticked" = yes ]; then
        args+=(-fill none -stroke '#1f9d55' -strokewidth 5 -draw "polyline 98,230 106,240 120,218"
          -stroke none -fill '#1f9d55' -draw "roundrectangle 250,268 390,312 10,10"
          -font "$bold" -pointsize 22 -fill white -gravity north -annotate +0+276 'OK')
    else
        args+=(-font "$font" -pointsize 14 -fill '#7a8598' -gravity north -annotate +0+280 'Tick the box to continue')
    fi
    "$im" "${args[@]}" "${jpeg[@]}" "$file"
}
page "$out/ConsentS1.jpg" no
page "$out/ConsentS2.jpg" yes
ls -l "$out"/UserSplash.jpg "$out"/ConsentS1.jpg "$out"/ConsentS2.jpg
