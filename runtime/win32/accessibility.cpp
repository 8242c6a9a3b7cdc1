// SPDX-License-Identifier: MIT
// The graph's annotation for screen readers, with oleacc's IAccPropServices.
#include "accessibility.h"

#include <initguid.h>  // defines the GUIDs that oleacc.h declares, in this file only
#include <oleacc.h>

namespace backend {

Annotation::Annotation(HWND graph, const std::wstring& name, const std::wstring& description) : graph_(graph)
{
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    com_started_ = SUCCEEDED(com);
    if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                  reinterpret_cast<void**>(&services_)))) {
        services_ = nullptr;
        return;
    }
    VARIANT role{};
    role.vt = VT_I4;
    role.lVal = ROLE_SYSTEM_CHART;
    services_->SetHwndProp(graph_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_ROLE, role);
    services_->SetHwndPropStr(graph_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME, name.c_str());
    services_->SetHwndPropStr(graph_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_DESCRIPTION,
                              description.c_str());
}

void Annotation::describe(const std::wstring& description)
{
    if (services_ == nullptr) return;
    services_->SetHwndPropStr(graph_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_DESCRIPTION,
                              description.c_str());
}

void Annotation::clear()
{
    if (services_ == nullptr) return;
    const MSAAPROPID props[] = {PROPID_ACC_ROLE, PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION};
    services_->ClearHwndProps(graph_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props, 3);
    services_->Release();
    services_ = nullptr;
}

Annotation::~Annotation()
{
    clear();
    if (com_started_) ::CoUninitialize();
}

}  // namespace backend
