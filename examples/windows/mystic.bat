@echo off
rem moxPeek for Mystic on Windows: the menu command (D3) runs this file
rem with the drop file's path. It starts the door in its own folder, where
rem MOXPEEK.ANS is, whatever folder Mystic starts it from, and hands the
rem door's exit status back to Mystic.
cd /d "%~dp0"
moxpeek.exe %*
