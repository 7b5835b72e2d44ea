; The per-user installer: no administrator rights, the program into the
; Exec folder of the user's working folder, a Start-menu entry, the desktop
; link and an entry in the user's list of installed programs.
;
; The Exec folder also holds the user's settings and identifier beside the
; program, so the uninstaller deletes the files this installer put there by
; name and never a folder with what is left in it.
;
; makensis -DVERSION=1.0.0 -DSTAGE=folder -DFILES=files.nsh -DICON=x.ico
;          -DOUTFILE=setup.exe pacemark.nsi
; FILES names a file that defines the macros PM_INSTALL_FILES and
; PM_DELETE_FILES (made by make-installer.sh from STAGE).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include LogicLib.nsh
!include "${FILES}"

!define PRODUCT "Pacemark"
!define PUBLISHER "Quillrock"
!define LINK "Quillrock PACEMARK"
!define UNINSTALLER "Uninstall Pacemark.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pacemark"
; The program holds this mutex while it runs.
!define MUTEX "!Pacemark@@@"

Name "${PRODUCT} ${VERSION}"
Caption "${PRODUCT} ${VERSION} Setup"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROFILE\QuillrockData\Pacemark\Exec"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

; The folder is where the program looks for its files: it is not asked for.
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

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

Function .onInit
  !insertmacro PM_REFUSE_WHILE_RUNNING "run the setup"
FunctionEnd

Function un.onInit
  !insertmacro PM_REFUSE_WHILE_RUNNING "uninstall it"
FunctionEnd

Section "Pacemark"
  SetOutPath "$INSTDIR"
  ; Over an older version the files are replaced one by one; nothing else
  ; in the folder is touched.
  !insertmacro PM_INSTALL_FILES
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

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
