@ECHO OFF
REM The weekly close of the board in C:\WILDCAT, which the Task Scheduler
REM runs (QUIBOL-WEEKLY.XML) while the board's event has the nodes down: a
REM game a caller saves while the close runs is lost. It closes only when
REM quibol-check says a close is due, so that a run after the machine was off
REM or a close by hand never closes one week twice, and puts the bulletin up
REM only when the close is done. Set the display file of the bulletin you
REM keep for QUIBOL, and the board's web root or nothing.
SETLOCAL
SET BOARD=C:\WILDCAT
SET DISPLAY=DISP\BULLET7.BBS
SET WEBROOT=
SET LOG=%BOARD%\QUIBOL.LOG
SET BULLETIN=QUIBOL\QUIBOL.BUL
CD /D %BOARD% || GOTO CANNOT

REM 0: a close is due. 1: this week is closed already. 2 or more: the board
REM cannot be checked, and nothing is closed.
QUIBOL-CHECK --due >> %LOG% 2>&1
IF ERRORLEVEL 2 GOTO CANNOT
IF ERRORLEVEL 1 GOTO CLOSED

QUIBOL /R >> %LOG% 2>&1
IF ERRORLEVEL 1 GOTO FAILED
COPY /Y %BULLETIN% %DISPLAY% > NUL
IF ERRORLEVEL 1 GOTO FAILED
QUIBOL-VIEW --to ans --output QUIBOL\QUIBOL.ANS %BULLETIN% >> %LOG% 2>&1
IF ERRORLEVEL 1 GOTO FAILED
IF NOT DEFINED WEBROOT GOTO CLOSED
QUIBOL-VIEW --to html --output %WEBROOT%\QUIBOL.HTML %BULLETIN% >> %LOG% 2>&1
IF ERRORLEVEL 1 GOTO FAILED

:CLOSED
EXIT /B 0
:CANNOT
ECHO QUIBOL: the board cannot be checked; see %LOG%
EXIT /B 3
:FAILED
ECHO QUIBOL: the weekly close failed; see %LOG%
EXIT /B 1
