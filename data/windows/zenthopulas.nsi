; The Windows installer, built by tools/windows_package.sh with makensis:
;   makensis -DVERSION=1.0.0 -DBUILD=<build folder> -DOUT=<installer.exe> zenthopulas.nsi
; 64-bit, for all users, into Program Files, with a Start-menu entry and an
; uninstaller. The player's own files (settings, best score, screenshots)
; live in %APPDATA%\zenthopulas, which neither touches.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "x64.nsh"
!include "MUI2.nsh"

Name "ZENTHOPULAS"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\ZENTHOPULAS"
InstallDirRegKey HKLM "Software\ZENTHOPULAS" "InstallDir"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "ZENTHOPULAS"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "ZENTHOPULAS installer"
VIAddVersionKey "LegalCopyright" "The ZENTHOPULAS developers"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZENTHOPULAS"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "ZENTHOPULAS"
  SetOutPath "$INSTDIR"
  File "${BUILD}\zenthopulas.exe"
  File "${BUILD}\zenthopulas-sim.exe"
  File "${BUILD}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\ZENTHOPULAS.lnk" "$INSTDIR\zenthopulas.exe"
  WriteRegStr HKLM "Software\ZENTHOPULAS" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "ZENTHOPULAS"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The ZENTHOPULAS developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zenthopulas.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there: the player's files are elsewhere and stay.
Section "Uninstall"
  Delete "$INSTDIR\zenthopulas.exe"
  Delete "$INSTDIR\zenthopulas-sim.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\ZENTHOPULAS.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\ZENTHOPULAS"
  ; Last: the folder's going marks the uninstaller's end for whoever waits on it.
  RMDir "$INSTDIR"
SectionEnd
