@echo off
rem Reads the rest of this file as UTF-8, so that names in any language reach
rem quorvel as typed: keep this line in a copy, and save the copy as UTF-8.
chcp 65001 >nul
rem Merges the two example outfits into ExampleMerged.osp in this folder.
rem Copy this file and put your own ten arguments in place of these to merge
rem your outfits: quote every argument that holds a space, and end none with
rem a backslash.
cd /d "%~dp0"
quorvel.exe examples\ExampleBody.osp "Example Body" examples\ExampleCloak.osp "Example Cloak" ExampleMerged.nif ExampleMerged.osp ExampleMerged "meshes\armor\example" examplemerged "Example Body with Cloak"
pause
