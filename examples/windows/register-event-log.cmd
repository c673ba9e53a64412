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
set status=0
goto end
:refused
echo Not registered: run this file as an administrator (right-click it,
echo "Run as administrator", or from an administrator's command prompt).
set status=1
:end
rem Started by a double-click, its window closes when it ends: wait for a
rem key first, so that the words above can be read.
echo %cmdcmdline% | find /i "%~0" >nul
if not errorlevel 1 pause
exit /b %status%
