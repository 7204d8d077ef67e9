/*
 * Gives a control, or one child part of it, an accessible name and optional description by
 * creating the system's annotation service in-process and storing each string as a property for
 * the control's client object. The result is true only when every string asked for was stored; COM
 * must already be initialised on the calling thread.
 */
#include "win32/Accessibility.h"

#include "win32/Handles.h"
#include "win32/Wide.h"

#include <oleacc.h>

namespace torvane::win32 {
namespace {

// Spelt out here: MinGW's import libraries leave these identifiers undefined.
constexpr GUID kAccPropServicesClass = {
    0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr GUID kAccPropServicesInterface = {
    0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID kNameProperty = {
    0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
constexpr GUID kDescriptionProperty = {
    0x4d48dfe4, 0xbd3f, 0x491f, {0xa6, 0x48, 0x49, 0x2d, 0x6f, 0x20, 0xc5, 0x88}};

} // namespace

bool NameForScreenReaders(HWND control, long childId, std::string_view name,
                          std::string_view description)
{
    ComPtr<IAccPropServices> services;
    // A failure to create the service sets nothing and returns false.
    if (FAILED(CoCreateInstance(kAccPropServicesClass, nullptr, CLSCTX_INPROC_SERVER,
                                kAccPropServicesInterface, services.putVoid())))
        return false;
    const std::wstring wideName = Wide(name);
    bool named = SUCCEEDED(services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT),
                                                    static_cast<DWORD>(childId), kNameProperty,
                                                    wideName.c_str()));
    if (!description.empty()) {
        const std::wstring wideDescription = Wide(description);
        // The call sits before && so the description is still set when the name failed, while an
        // earlier failure still makes the result false.
        named = SUCCEEDED(services->SetHwndPropStr(
                    control, static_cast<DWORD>(OBJID_CLIENT), static_cast<DWORD>(childId),
                    kDescriptionProperty, wideDescription.c_str())) &&
                named;
    }
    return named;
}

} // namespace torvane::win32
