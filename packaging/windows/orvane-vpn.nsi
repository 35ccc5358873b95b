; Per-user installer of the Orvane VPN desktop client. It needs no administrator rights: the
; files go to the user's own program folder, the shortcut to the user's Start menu and the
; uninstall entry to the user's registry hive. The build passes every path and name:
;
;   makensis -DPRODUCT=... -DVERSION=... -DCOMPANY=... -DCOPYRIGHT=... -DIDENTIFIER=...
;            -DEXE=... -DLOADER=... -DLOADER_LICENSE=... -DICON=... -DPAGE_FILES=...
;            -DPAGE_FILES_REMOVAL=... -DOUTFILE=... orvane-vpn.nsi

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include LogicLib.nsh

!define EXE_NAME "orvane_vpn_desktop.exe"
!define LOADER_NAME "WebView2Loader.dll"
!define LOADER_LICENSE_NAME "WebView2-LICENSE.txt"
; The Evergreen WebView2 Runtime's client key, per machine (32-bit view) or per user.
!define RUNTIME_KEY "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define RUNTIME_MISSING "${PRODUCT} needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer. ${PRODUCT} is installed all the same: install the Evergreen WebView2 Runtime from https://developer.microsoft.com/microsoft-edge/webview2/ before starting it."
!define UNINSTALLER "Uninstall.exe"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
; The shell's objects for a shortcut's taskbar identity (PKEY_AppUserModel_ID, property 5).
!define CLSID_SHELL_LINK "{00021401-0000-0000-C000-000000000046}"
!define IID_SHELL_LINK "{000214F9-0000-0000-C000-000000000046}"
!define IID_PERSIST_FILE "{0000010B-0000-0000-C000-000000000046}"
!define IID_PROPERTY_STORE "{886D8EEB-8CF2-4446-8D02-CDBA1DBDCF99}"
!define APP_USER_MODEL_ID_KEY "{9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

; The same version block as the application's own, language neutral.
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext current
FunctionEnd

; The runtime is the system's, not ours to install: say where to get it when it is missing.
Function CheckRuntime
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${RUNTIME_KEY}" "pv"
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\${RUNTIME_KEY}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    DetailPrint "${RUNTIME_MISSING}"
    MessageBox MB_OK|MB_ICONINFORMATION "${RUNTIME_MISSING}" /SD IDOK
  ${EndIf}
FunctionEnd

; The shortcut carries the identifier the running program gives its windows, so that a pinned
; shortcut and the running window are one taskbar button. $0 is the shortcut; a shell that cannot
; take the property leaves a shortcut that works all the same.
Function SetShortcutIdentity
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $9
  System::Call "ole32::CoCreateInstance(g '${CLSID_SHELL_LINK}', p 0, i 1, g '${IID_SHELL_LINK}', *p .r1) i .r9"
  ${If} $9 = 0
    ; IPersistFile: Load (5), Save (6); IPropertyStore: SetValue (6), Commit (7); Release (2).
    System::Call "$1->0(g '${IID_PERSIST_FILE}', *p .r2) i .r9"
    ${If} $9 = 0
      System::Call "$2->5(w r0, i 2) i .r9"
      ${If} $9 = 0
        System::Call "$1->0(g '${IID_PROPERTY_STORE}', *p .r3) i .r9"
        ${If} $9 = 0
          ; The key, then a PROPVARIANT of type VT_LPWSTR (31) whose text is the identifier.
          System::Call "*(g '${APP_USER_MODEL_ID_KEY}', i 5) p .r4"
          System::Call "*(&w${NSIS_MAX_STRLEN} '${IDENTIFIER}') p .r5"
          System::Call "*(&i2 31, &i2 0, &i4 0, p r5) p .r6"
          System::Call "$3->6(p r4, p r6) i .r9"
          ${If} $9 = 0
            System::Call "$3->7() i .r9"
          ${EndIf}
          ${If} $9 = 0
            System::Call "$2->6(p 0, i 1) i .r9"
          ${EndIf}
          System::Free $6
          System::Free $5
          System::Free $4
          System::Call "$3->2()"
        ${EndIf}
      ${EndIf}
      System::Call "$2->2()"
    ${EndIf}
    System::Call "$1->2()"
  ${EndIf}
  ${If} $9 <> 0
    DetailPrint "The shortcut keeps no taskbar identity (error $9)."
  ${EndIf}
  Pop $9
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Install"
  ; An earlier installation first removes the files it listed, in place, so that none of its
  ; page files outlives it under a name this version no longer uses.
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    ExecWait '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR'
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "/oname=${EXE_NAME}" "${EXE}"
  File "/oname=${LOADER_NAME}" "${LOADER}"
  File "/oname=${LOADER_LICENSE_NAME}" "${LOADER_LICENSE}"
  !include "${PAGE_FILES}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  SetOutPath "$INSTDIR"
  CreateShortCut "${SHORTCUT}" "$INSTDIR\${EXE_NAME}" "" "$INSTDIR\${EXE_NAME}" 0
  StrCpy $0 "${SHORTCUT}"
  Call SetShortcutIdentity

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE_NAME},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  Call CheckRuntime
SectionEnd

; Only what the installer put there: a file or folder the user added keeps its folder in place.
Section "Uninstall"
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\${EXE_NAME}"
  Delete "$INSTDIR\${LOADER_NAME}"
  Delete "$INSTDIR\${LOADER_LICENSE_NAME}"
  !include "${PAGE_FILES_REMOVAL}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
