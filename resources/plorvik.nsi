; SPDX-License-Identifier: MIT
; plorvik's setup program, built by makensis from cpack (cmake/nsis_setup.cmake) out of the
; staged install tree the .msi is made of, which defines:
;   VERSION       x.y.z                   DISPLAY_NAME  "plorvik (64-bit)" or "(32-bit)"
;   ARCH          x64 or x86              UNINSTALL_ID  the Apps & features key's name
;   SOURCE_DIR    the staged install tree ICON          the 16 to 256 px icon
;   OUTFILE       the setup program       URL           the project's page
;   SIGN_UNINSTALLER  the command that signs the uninstaller as makensis writes it
; For all users (Program Files, the common Start menu, HKLM) or for the user alone
; (%LOCALAPPDATA%\Programs, the user's Start menu, HKCU), which needs no administrator.
; An upgrade goes into the folder the installed version is in; a newer one installed is
; left alone. /S installs silently, /AllUsers or /CurrentUser choose, /D=folder says where.
Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma
Name "${DISPLAY_NAME}"
OutFile "${OUTFILE}"
BrandingText "plorvik ${VERSION}"
; A signing that fails fails the build (= 0: the command's status must be 0).
!uninstfinalize '${SIGN_UNINSTALLER}' = 0

!define PUBLISHER "plorvik developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${UNINSTALL_ID}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${DISPLAY_NAME} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 plorvik developers"
VIAddVersionKey /LANG=1033 "ProductName" "plorvik"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

; An administrator is asked to elevate and may then install for everyone; anyone else
; installs for themselves without being asked. The folder and the choice of an earlier
; installation are read back from its Apps & features entry.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "plorvik"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_FUNCTION PerUserFolder
!if "${ARCH}" == "x64"
  !define MULTIUSER_USE_PROGRAMFILES64
!endif
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include x64.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\plorvik.exe"
!define MUI_FINISHPAGE_RUN_TEXT "$(StartPlorvik)"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${SOURCE_DIR}/LICENSE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the one for a user whose language is none of these.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Dutch"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "French"
!insertmacro MUI_LANGUAGE "Spanish"
!insertmacro MUI_LANGUAGE "Italian"

LangString StartPlorvik ${LANG_ENGLISH} "Start plorvik"
LangString StartPlorvik ${LANG_DUTCH} "plorvik starten"
LangString StartPlorvik ${LANG_GERMAN} "plorvik starten"
LangString StartPlorvik ${LANG_FRENCH} "Lancer plorvik"
LangString StartPlorvik ${LANG_SPANISH} "Iniciar plorvik"
LangString StartPlorvik ${LANG_ITALIAN} "Avvia plorvik"
LangString NewerInstalled ${LANG_ENGLISH} "plorvik $0 is already installed, which is newer than this version, ${VERSION}. To install ${VERSION}, uninstall plorvik $0 first."
LangString NewerInstalled ${LANG_DUTCH} "plorvik $0 is al geïnstalleerd, en die is nieuwer dan deze versie, ${VERSION}. Verwijder eerst plorvik $0 om ${VERSION} te installeren."
LangString NewerInstalled ${LANG_GERMAN} "plorvik $0 ist bereits installiert und neuer als diese Version, ${VERSION}. Deinstallieren Sie zuerst plorvik $0, um ${VERSION} zu installieren."
LangString NewerInstalled ${LANG_FRENCH} "plorvik $0 est déjà installé, et il est plus récent que cette version, ${VERSION}. Pour installer ${VERSION}, désinstallez d’abord plorvik $0."
LangString NewerInstalled ${LANG_SPANISH} "plorvik $0 ya está instalado y es más reciente que esta versión, ${VERSION}. Para instalar ${VERSION}, desinstale antes plorvik $0."
LangString NewerInstalled ${LANG_ITALIAN} "plorvik $0 è già installato ed è più recente di questa versione, ${VERSION}. Per installare ${VERSION}, disinstallare prima plorvik $0."
LangString Needs64Bit ${LANG_ENGLISH} "This is plorvik for 64-bit Windows. On 32-bit Windows install plorvik-${VERSION}-win32-setup.exe."
LangString Needs64Bit ${LANG_DUTCH} "Dit is plorvik voor 64-bits Windows. Installeer op 32-bits Windows plorvik-${VERSION}-win32-setup.exe."
LangString Needs64Bit ${LANG_GERMAN} "Dies ist plorvik für 64-Bit-Windows. Installieren Sie unter 32-Bit-Windows plorvik-${VERSION}-win32-setup.exe."
LangString Needs64Bit ${LANG_FRENCH} "Ceci est plorvik pour Windows 64 bits. Sous Windows 32 bits, installez plorvik-${VERSION}-win32-setup.exe."
LangString Needs64Bit ${LANG_SPANISH} "Esta es la versión de plorvik para Windows de 64 bits. En Windows de 32 bits, instale plorvik-${VERSION}-win32-setup.exe."
LangString Needs64Bit ${LANG_ITALIAN} "Questo è plorvik per Windows a 64 bit. Su Windows a 32 bit installare plorvik-${VERSION}-win32-setup.exe."

Var CommandLineFolder

; A 32-bit and a 64-bit plorvik installed each for the same user go into two folders, as
; they do in Program Files and Program Files (x86).
Function PerUserFolder
  !if "${ARCH}" == "x86"
    ${If} $MultiUser.InstallMode == "CurrentUser"
    ${AndIf} $MultiUser.InstDir == ""
      StrCpy $INSTDIR "$INSTDIR (32-bit)"
    ${EndIf}
  !endif
FunctionEnd

Function .onInit
  !if "${ARCH}" == "x64"
    ${IfNot} ${RunningX64}
      MessageBox MB_OK|MB_ICONSTOP "$(Needs64Bit)" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    ; The 64-bit registry: Apps & features' entry of a 64-bit program is not under Wow6432Node.
    SetRegView 64
  !endif
  ; /D= sets the folder before .onInit; MultiUser's defaults must not replace it.
  StrCpy $CommandLineFolder $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${If} $CommandLineFolder != ""
    StrCpy $INSTDIR $CommandLineFolder
  ${EndIf}

  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $0 == ""
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ${EndIf}
  ${If} $0 != ""
    ${VersionCompare} $0 "${VERSION}" $1
    ${If} $1 == 1
      MessageBox MB_OK|MB_ICONSTOP "$(NewerInstalled)" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Section
  ; An earlier installation in another folder (the user chose a new one) is removed first,
  ; by its own uninstaller, so that one entry and one copy remain.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} $0 != $INSTDIR
  ${AndIf} ${FileExists} "$0\uninstall.exe"
    ExecWait '"$0\uninstall.exe" /S /$MultiUser.InstallMode _?=$0'
    Delete "$0\uninstall.exe"
    RMDir "$0"
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "${SOURCE_DIR}/plorvik.exe"
  File "${SOURCE_DIR}/LICENSE.txt"
  File "${SOURCE_DIR}/README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; Straight in the Start menu's Programs, as the .msi puts it.
  CreateShortcut "$SMPROGRAMS\${DISPLAY_NAME}.lnk" "$INSTDIR\plorvik.exe" "" "$INSTDIR\plorvik.exe" 0 \
                 SW_SHOWNORMAL "" "Shows y = -10 x^2 as an XY graph"

  ; Apps & features' entry, as the .msi's reads.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${DISPLAY_NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "HelpLink" "${URL}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${URL}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Comments" "Free software under the MIT License (LICENSE.txt in its folder)"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB; without it Apps & features shows no size, or 0.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  !if "${ARCH}" == "x64"
    SetRegView 64
  !endif
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

; Everything the setup put in place, and the folder if nothing else is left in it.
Section "Uninstall"
  Delete "$INSTDIR\plorvik.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${DISPLAY_NAME}.lnk"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
