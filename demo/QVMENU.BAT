@echo off
rem QVMENU.BAT -- the sample installation's DOS program: a menu in the place
rem of Quillon's own (QVMENU.EXE, which the sample does not ship). DOSBox
rem starts it from dosbox.conf's [autoexec]; choose with the keys shown.
rem X leaves the menu and closes DOSBox.
:menu
cls
echo.
echo    +==============================================================+
echo    :                                                              :
echo    :        Q U I L L O N   -   Lottery Analysis   (sample)       :
echo    :                                                              :
echo    +==============================================================+
echo.
echo       This is where Quillon, the DOS product, runs: the Quillon
echo       Start Program started DOSBox with this folder as drive C:.
echo.
echo         1   Reports and filters
echo         2   Lottery history
echo         3   Window size
echo         4   About this sample
echo.
echo         X   Leave Quillon (closes DOSBox)
echo.
choice /c:1234x /n    Your choice [1,2,3,4,X]?
if errorlevel 5 goto leave
if errorlevel 4 goto about
if errorlevel 3 goto size
if errorlevel 2 goto history
if errorlevel 1 goto reports
goto menu
:reports
cls
echo.
echo    Reports and filters
echo    -------------------
echo    Quillon's reports, filters and wheels are part of the product,
echo    not of this sample installation.
goto back
:history
cls
echo.
echo    Lottery history
echo    ---------------
echo    The Start Program's fourth panel, "Get LATEST HISTORY", runs the
echo    Vorizor Odedizu downloader, which brings the latest draws into
echo    this folder before you start Quillon.
goto back
:size
cls
echo.
echo    Window size
echo    -----------
echo    The size of this window is chosen in the Start Program:
echo    Settings, "Change Quillon WINDOW SIZE". It writes windowresolution
echo    in dosbox.conf, and DOSBox fits this screen into that size.
goto back
:about
cls
echo.
echo    About this sample
echo    -----------------
echo    QVMENU.BAT is a batch file of the sample installation (demo/ in
echo    the quilo sources). A real Quillon folder holds QVMENU.EXE, which
echo    dosbox.conf starts instead.
goto back
:back
echo.
pause
goto menu
:leave
cls
exit
