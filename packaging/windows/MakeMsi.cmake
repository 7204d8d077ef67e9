# Makes the Windows installer with wixl, run as a script:
#   cmake -DTORVANE_BUILD_DIR=... -DTORVANE_SOURCE_DIR=... -DTORVANE_WIXL=...
#         -DTORVANE_MSI_UPGRADE_CODE=... -DTORVANE_MSI_ARCHITECTURE=win64|win32
#         -DTORVANE_PUBLISHER=... -DTORVANE_COPYRIGHT=... -DTORVANE_LICENSE=... -DTORVANE_HOMEPAGE=...
#         -DTORVANE_MSI_VERSION=X.Y.Z -DTORVANE_MSI=path/to/output.msi -P MakeMsi.cmake
# The files are what `cmake --install` puts in the build's install folder, staged in a folder
# beside the output. Torvane.exe is taken in, with its Start-menu shortcut, when the build has it.
#
# The product code follows from the upgrade code and the version: the same version is the same
# product (installing it again changes nothing), a new version a new product that replaces the
# older one. The components' codes follow from their paths (Guid="*"), the same in every version.

foreach(_name TORVANE_BUILD_DIR TORVANE_SOURCE_DIR TORVANE_WIXL TORVANE_MSI_UPGRADE_CODE
        TORVANE_MSI_ARCHITECTURE TORVANE_PUBLISHER TORVANE_COPYRIGHT TORVANE_LICENSE
        TORVANE_HOMEPAGE TORVANE_MSI_VERSION TORVANE_MSI)
    if("${${_name}}" STREQUAL "")
        message(FATAL_ERROR "MakeMsi.cmake: ${_name} is not given")
    endif()
endforeach()
if(NOT TORVANE_MSI_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "MakeMsi.cmake: the version must read X.Y.Z, not '${TORVANE_MSI_VERSION}'")
endif()

# wixl's folder: the installed files under files/, the icon, and the installer's description.
# wixl finds the files by names relative to the folder it runs in.
get_filename_component(_msi_dir "${TORVANE_MSI}" DIRECTORY)
get_filename_component(_msi_name "${TORVANE_MSI}" NAME_WLE)
set(_work "${_msi_dir}/${_msi_name}-msi")
set(TORVANE_MSI_STAGE files)
set(_stage "${_work}/${TORVANE_MSI_STAGE}")
file(REMOVE_RECURSE "${_work}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" --install "${TORVANE_BUILD_DIR}" --prefix "${_stage}" --strip
    OUTPUT_VARIABLE _install_output ERROR_VARIABLE _install_output
    RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "MakeMsi.cmake: cmake --install failed:\n${_install_output}")
endif()
foreach(_file torvane-number.exe README.txt LICENSE.txt)
    if(NOT EXISTS "${_stage}/${_file}")
        message(FATAL_ERROR "MakeMsi.cmake: the install folder has no ${_file}")
    endif()
endforeach()

string(UUID TORVANE_MSI_PRODUCT_CODE NAMESPACE "${TORVANE_MSI_UPGRADE_CODE}"
       NAME "Torvane ${TORVANE_MSI_VERSION}" TYPE SHA1 UPPER)
file(COPY_FILE "${TORVANE_SOURCE_DIR}/app/resources/windows/Torvane.ico" "${_work}/Torvane.ico")
set(TORVANE_MSI_ICON Torvane.ico)
if(TORVANE_MSI_ARCHITECTURE STREQUAL "win64")
    set(TORVANE_MSI_PROGRAM_FILES ProgramFiles64Folder)
    set(_arch x64)
else()
    set(TORVANE_MSI_PROGRAM_FILES ProgramFilesFolder)
    set(_arch x86)
endif()

if(EXISTS "${_stage}/Torvane.exe")
    set(TORVANE_MSI_WINDOW_COMPONENT [=[
          <Component Id="Window" Guid="*">
            <File Id="TorvaneExe" Name="Torvane.exe" Source="@TORVANE_MSI_STAGE@/Torvane.exe"
                  KeyPath="yes"/>
          </Component>]=])
    # The shortcut lives in the Start menu of all users and goes with its component.
    set(TORVANE_MSI_SHORTCUT_COMPONENT [=[
        <Component Id="StartMenuShortcut" Guid="*">
          <Shortcut Id="TorvaneShortcut" Name="Torvane" Description="Number the lines of a text"
                    Target="[INSTALLDIR]Torvane.exe" WorkingDirectory="INSTALLDIR"
                    Icon="Torvane.ico" Advertise="no"/>
          <RegistryValue Root="HKLM" Key="Software\Torvane" Name="StartMenuShortcut"
                         Type="integer" Value="1" KeyPath="yes"/>
        </Component>]=])
    set(TORVANE_MSI_WINDOW_REFERENCES [=[
      <ComponentRef Id="Window"/>
      <ComponentRef Id="StartMenuShortcut"/>]=])
    string(CONFIGURE "${TORVANE_MSI_WINDOW_COMPONENT}" TORVANE_MSI_WINDOW_COMPONENT @ONLY)
else()
    message(STATUS "No Torvane.exe in this build: the installer holds torvane-number only")
    set(TORVANE_MSI_WINDOW_COMPONENT "")
    set(TORVANE_MSI_SHORTCUT_COMPONENT "")
    set(TORVANE_MSI_WINDOW_REFERENCES "")
endif()

# The licences of the code of others the programs hold, each installed beside LICENSE.txt.
set(TORVANE_MSI_NOTICE_COMPONENTS "")
set(TORVANE_MSI_NOTICE_REFERENCES "")
if(EXISTS "${_stage}/Scintilla-License.txt")
    string(APPEND TORVANE_MSI_NOTICE_COMPONENTS [=[
          <Component Id="ScintillaLicence" Guid="*">
            <File Id="ScintillaLicenseTxt" Name="Scintilla-License.txt"
                  Source="@TORVANE_MSI_STAGE@/Scintilla-License.txt" KeyPath="yes"/>
          </Component>]=])
    string(CONFIGURE "${TORVANE_MSI_NOTICE_COMPONENTS}" TORVANE_MSI_NOTICE_COMPONENTS @ONLY)
    string(APPEND TORVANE_MSI_NOTICE_REFERENCES [=[
      <ComponentRef Id="ScintillaLicence"/>]=])
endif()

set(_wxs "${_work}/Torvane.wxs")
configure_file("${CMAKE_CURRENT_LIST_DIR}/Torvane.wxs.in" "${_wxs}" @ONLY)
file(REMOVE "${TORVANE_MSI}")
execute_process(
    COMMAND "${TORVANE_WIXL}" --arch ${_arch} --output "${TORVANE_MSI}" Torvane.wxs
    WORKING_DIRECTORY "${_work}"
    OUTPUT_VARIABLE _wixl_output ERROR_VARIABLE _wixl_output
    RESULT_VARIABLE _result)
if(NOT _result EQUAL 0 OR NOT EXISTS "${TORVANE_MSI}")
    message(FATAL_ERROR "MakeMsi.cmake: wixl failed:\n${_wixl_output}")
endif()
message(STATUS "Made ${TORVANE_MSI} (Torvane ${TORVANE_MSI_VERSION}, product ${TORVANE_MSI_PRODUCT_CODE})")
