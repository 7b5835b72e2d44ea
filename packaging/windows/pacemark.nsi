; The per-user installer: no administrator rights, the program into the
; Exec folder of the user's working folder, a Start-menu entry, the desktop
; link and an entry in the user's list of installed programs. It opens with
; a welcome page that says what is installed already, asks before an older
; version replaces a newer one, and ends with a page that can start Pacemark.
;
; Silent installs (/S) refuse to replace a newer version (exit code 2)
; unless /DOWNGRADE is given; setup and uninstall refuse while Pacemark runs
; (exit code 3).
;
; The Exec folder also holds the user's settings and identifier beside the
; program, so the uninstaller deletes the files this installer put there by
; name and never a folder with what is left in it.
;
; makensis -DVERSION=1.0.0 -DFILES=files.nsh -DICON=x.ico -DCOPYRIGHT=...
;          -DSIZE_KB=n -DOUTFILE=setup.exe (-DUNINSTALLER_BUILDER | -DUNINSTALLER_FILE=f)
;          pacemark.nsi
; FILES names a file that defines the macros PM_INSTALL_FILES and
; PM_DELETE_FILES (made by make-installer.sh from STAGE).
;
; The uninstaller is made first, by a setup of its own (UNINSTALLER_BUILDER)
; that only writes it: so it carries version strings of its own and does not
; call itself "Setup". The real setup (UNINSTALLER_FILE) installs that file.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include MUI2.nsh
!include "${FILES}"

!define PRODUCT "Pacemark"
!define PUBLISHER "Quillrock"
!define LINK "Quillrock PACEMARK"
!define UNINSTALLER "Uninstall Pacemark.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pacemark"
; The program holds this mutex while it runs.
!define MUTEX "!Pacemark@@@"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROFILE\QuillrockData\Pacemark\Exec"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"

!ifdef UNINSTALLER_BUILDER
  Caption "${PRODUCT} ${VERSION} Uninstaller"
  UninstallCaption "Uninstall ${PRODUCT} ${VERSION}"
  VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Uninstaller"
  SilentInstall silent
  !insertmacro MUI_UNPAGE_CONFIRM
  !insertmacro MUI_UNPAGE_INSTFILES
!else
  Caption "${PRODUCT} ${VERSION} Setup"
  VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup"
  ; What is installed already, said on the welcome page.
  Var WelcomeText
  !define MUI_WELCOMEPAGE_TITLE "Welcome to Pacemark ${VERSION}"
  !define MUI_WELCOMEPAGE_TEXT "$WelcomeText"
  !insertmacro MUI_PAGE_WELCOME
  ; The folder is where the program looks for its files: it is not asked for.
  !insertmacro MUI_PAGE_INSTFILES
  !define MUI_FINISHPAGE_TITLE "Pacemark ${VERSION} is installed"
  !define MUI_FINISHPAGE_TEXT "Pacemark is on your desktop and in the Start menu as $\"${LINK}$\"."
  !define MUI_FINISHPAGE_RUN "$INSTDIR\Pacemark.EXE"
  !define MUI_FINISHPAGE_RUN_TEXT "Run Pacemark"
  !insertmacro MUI_PAGE_FINISH
!endif
!insertmacro MUI_LANGUAGE "English"

; Refuses to go on while Pacemark runs: its files are in use, and a running
; program would write its settings back over what is done here.
!macro PM_REFUSE_WHILE_RUNNING WHAT
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${MUTEX}") p .r0'
  ${If} $0 P<> 0
    System::Call 'kernel32::CloseHandle(p r0)'
    MessageBox MB_OK|MB_ICONSTOP "Pacemark is running.$\r$\nClose Pacemark, then ${WHAT} again." /SD IDOK
    SetErrorLevel 3
    Quit
  ${EndIf}
!macroend

!ifdef UNINSTALLER_BUILDER

Section "Write the uninstaller"
  WriteUninstaller "$EXEDIR\${UNINSTALLER}"
SectionEnd

Function un.onInit
  !insertmacro PM_REFUSE_WHILE_RUNNING "uninstall it"
FunctionEnd

Section "Uninstall"
  ; The program's own files by name: the settings, identifier and printer
  ; choice beside them, and the working folder around them, stay.
  !insertmacro PM_DELETE_FILES
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"  ; only when nothing of the user's is in it
  Delete "$SMPROGRAMS\${LINK}.lnk"
  Delete "$DESKTOP\${LINK}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

!else

Function .onInit
  !insertmacro PM_REFUSE_WHILE_RUNNING "run the setup"
  StrCpy $WelcomeText "Setup will install Pacemark ${VERSION} for you alone, into your Pacemark folder. \
It needs no administrator rights."
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $1 != ""
    ${VersionCompare} "$1" "${VERSION}" $2  ; 0: the same, 1: installed is newer, 2: older
    ${If} $2 == 1
      ${GetParameters} $3
      ClearErrors
      ${GetOptions} $3 "/DOWNGRADE" $4
      ${If} ${Errors}
        MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
          "Pacemark $1 is installed, a newer version than this setup's ${VERSION}.$\r$\n$\r$\n\
Replace Pacemark $1 with the older ${VERSION}?" /SD IDNO IDYES downgrade
        SetErrorLevel 2
        Quit
        downgrade:
      ${EndIf}
      StrCpy $WelcomeText "Pacemark $1 is installed. Setup will replace it with the older Pacemark ${VERSION}."
    ${ElseIf} $2 == 2
      StrCpy $WelcomeText "Pacemark $1 is installed. Setup will replace it with Pacemark ${VERSION}."
    ${Else}
      StrCpy $WelcomeText "Pacemark ${VERSION} is installed already. Setup will install it again."
    ${EndIf}
    StrCpy $WelcomeText "$WelcomeText$\r$\n$\r$\nYour reports, archives and settings are kept."
  ${EndIf}
  StrCpy $WelcomeText "$WelcomeText$\r$\n$\r$\nClick Install to go on."
FunctionEnd

Section "Pacemark"
  SetOutPath "$INSTDIR"
  ; Over another version the files are replaced one by one; nothing else
  ; in the folder is touched.
  !insertmacro PM_INSTALL_FILES
  SetOutPath "$INSTDIR"
  File "/oname=${UNINSTALLER}" "${UNINSTALLER_FILE}"

  SetOutPath "$INSTDIR"  ; the links' working folder
  CreateShortCut "$SMPROGRAMS\${LINK}.lnk" "$INSTDIR\Pacemark.EXE" "" "$INSTDIR\Pacemark.EXE" 0
  CreateShortCut "$DESKTOP\${LINK}.lnk" "$INSTDIR\Pacemark.EXE" "" "$INSTDIR\Pacemark.EXE" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Pacemark.EXE,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

!endif
