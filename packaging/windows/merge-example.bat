@echo off
rem Reads the rest of this file as UTF-8, so that names in any language reach
rem quorvel as typed: keep this line in a copy, and save the copy as UTF-8.
chcp 65001 >nul
rem Merges the two example outfits, which stand in BodySlide's layout in
rem examples\BodySlide\, once you type yes and press Enter at quorvel's
rem question: it writes "Example Merged.osp" into examples\BodySlide\SliderSets\
rem and, with --copy-data and --mesh, the data files (.osd) and the merged mesh
rem (.nif) into examples\BodySlide\ShapeData\ExampleMerged\.
rem To merge your own outfits, copy this file and put your own ten arguments in
rem place of these: quote every argument that holds a space, and end none with
rem a backslash. --copy-data and --mesh need the project you write in a
rem SliderSets folder beside ShapeData, as in BodySlide's own folder (all on
rem one line):
rem   quorvel.exe --copy-data --mesh "Ranger Armor.osp" "Ranger Armor"
rem   "Ranger Cloak.osp" "Ranger Cloak" RangerArmorCloak.nif
rem   "Ranger Armor with Cloak.osp" RangerArmorCloak "meshes\armor\ranger"
rem   rangerarmorcloak "Ranger Armor with Cloak"
cd /d "%~dp0"
quorvel.exe --copy-data --mesh examples\BodySlide\SliderSets\ExampleBody.osp "Example Body" examples\BodySlide\SliderSets\ExampleCloak.osp "Example Cloak" ExampleMerged.nif "examples\BodySlide\SliderSets\Example Merged.osp" ExampleMerged "meshes\armor\example" examplemerged "Example Body with Cloak"
pause
