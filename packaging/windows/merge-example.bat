@echo off
rem Merges the two example outfits into ExampleMerged.osp in this folder.
rem Copy this file and put your own ten arguments in place of these to merge
rem your outfits: quote every argument that holds a space.
cd /d "%~dp0"
quorvel.exe examples\ExampleBody.osp "Example Body" examples\ExampleCloak.osp "Example Cloak" ExampleMerged.nif ExampleMerged.osp ExampleMerged "meshes\armor\example" examplemerged "Example Body with Cloak"
pause
