#!/usr/bin/env bash
# Writes a slider-set project shaped like real ones, of any size, to standard
# output: one outfit with SHAPES shapes (`target`, `DataFolder`) and SLIDERS
# sliders (`name`, `invert`, `small`, `big`), each with DATA Data entries.
# Two files made with the same --names share every slider name, the worst case
# for folding; different --names share none.
#
#   generate-project.sh [--outfit NAME] [--shapes S] [--sliders N] [--data K]
#                       [--names PREFIX] [--folder FOLDER]
set -eu

outfit="Generated Outfit" shapes=4 sliders=1000 data=2 names=Slider folder=Generated outfits=1
while [ $# -gt 0 ]; do
    case $1 in
        --outfit) outfit=$2 ;;
        --shapes) shapes=$2 ;;
        --sliders) sliders=$2 ;;
        --data) data=$2 ;;
        --names) names=$2 ;;
        --folder) folder=$2 ;;
        --outfits) outfits=$2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done

awk -v outfit="$outfit" -v shapes="$shapes" -v sliders="$sliders" -v data="$data" \
    -v names="$names" -v folder="$folder" -v outfits="$outfits" 'BEGIN {
    print "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    print "<SliderSetInfo version=\"1\">"
    for (o = 1; o <= outfits; o++) {
        printf "    <SliderSet name=\"%s\">\n", outfits == 1 ? outfit : outfit " " o
        printf "        <DataFolder>%s</DataFolder>\n", folder
        printf "        <SourceFile>%s.nif</SourceFile>\n", folder
        printf "        <OutputPath>meshes\\armor\\%s</OutputPath>\n", folder
        printf "        <OutputFile GenWeights=\"true\">%s</OutputFile>\n", folder
        for (s = 0; s < shapes; s++) {
            printf "        <Shape target=\"%sShape%d\" DataFolder=\"%s\">%sShape%d</Shape>\n", folder, s, folder, folder, s
        }
        for (i = 0; i < sliders; i++) {
            printf "        <Slider name=\"%s%d\" invert=\"%s\" small=\"0\" big=\"100\">\n", names, i, (i % 3 == 0) ? "true" : "false"
            for (k = 0; k < data; k++) {
                shape = folder "Shape" (k % (shapes > 0 ? shapes : 1))
                printf "            <Data name=\"%s%s%d\" target=\"%s\" local=\"true\">%s.osd\\%s%s%d</Data>\n", shape, names, i, shape, folder, shape, names, i
            }
            print "        </Slider>"
        }
        print "    </SliderSet>"
    }
    print "</SliderSetInfo>"
}'
