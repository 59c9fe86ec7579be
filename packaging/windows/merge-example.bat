@echo off
rem Reads the rest of this file as UTF-8, so that names in any language reach
rem quorvel as typed: keep this line in a copy, and save the copy as UTF-8.
chcp 65001 >nul
rem Merges the two example outfits into ExampleMerged.osp in this folder,
rem once you type yes and press Enter at quorvel's question.
rem Copy this file and put your own ten arguments in place of these to merge
rem your outfits: quote every argument that holds a space, and end none with
rem a backslash.
rem For outfits in BodySlide's SliderSets folder, put --copy-data before the
rem ten arguments: quorvel then also copies the data files (.osd, .bsd) into
rem ShapeData\data_folder\ there, as in (all on one line):
rem   quorvel.exe --copy-data "Ranger Armor.osp" "Ranger Armor" "Ranger Cloak.osp"
rem   "Ranger Cloak" RangerArmorCloak.nif "Ranger Armor with Cloak.osp" RangerArmorCloak
rem   "meshes\armor\ranger" rangerarmorcloak "Ranger Armor with Cloak"
rem The examples below stand in a SliderSets folder, with their meshes and data
rem files, but their merge is written beside this file, in none, so they merge
rem without it.
cd /d "%~dp0"
quorvel.exe examples\BodySlide\SliderSets\ExampleBody.osp "Example Body" examples\BodySlide\SliderSets\ExampleCloak.osp "Example Cloak" ExampleMerged.nif ExampleMerged.osp ExampleMerged "meshes\armor\example" examplemerged "Example Body with Cloak"
pause
