@echo off
rem moxPeek: registers moxpeek.exe in this folder as the source of the
rem door's events in the Application event log, so that Event Viewer
rem shows each event's text. Run it once, as an administrator, after the
rem door's folder is where it stays; run it again if the folder moves.
set key=HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\moxpeek
reg add "%key%" /v EventMessageFile /t REG_EXPAND_SZ /d "%~dp0moxpeek.exe" /f >nul
if errorlevel 1 goto refused
reg add "%key%" /v TypesSupported /t REG_DWORD /d 7 /f >nul
if errorlevel 1 goto refused
echo moxpeek.exe in %~dp0 is the event source "moxpeek".
exit /b 0
:refused
echo Not registered: run this file as an administrator (right-click it,
echo "Run as administrator", or from an administrator's command prompt).
exit /b 1
