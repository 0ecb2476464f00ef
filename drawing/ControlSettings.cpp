/*
 * Copies groups of the settings block into the CAD control, converting field types where needed;
 * no state is kept here, so a later change to the block reaches the control only through another
 * call.
 */
#include "drawing/ControlSettings.h"

#include "Ordaline/control/Ordaline.h"
#include "settings/store/AppSettings.h"

void GiveWiringSettings(COrdaline& cad, const SettingsBlock& settings)
{
    const SetBuxian& w = settings.m_setBuxian;
    // The braced values are matched by position, so two of the same type swapped would still
    // compile. Braces also refuse an implicit narrowing to float, hence the casts.
    cad.SetWiringSettings({static_cast<float>(w.fShebei), static_cast<float>(w.fDuanxian), w.iPeixian,
                           w.strLiguanPlt, w.strLiguanPdx, w.iYuan, w.iKuai, w.iDuoduanxian, w.iJiaodian});
}

void GivePrecisionSettings(COrdaline& cad, const SettingsBlock& settings)
{
    const SetJingdu& p = settings.m_setJingdu;
    cad.SetPrecisionSettings(
        {static_cast<float>(p.fDianDian), static_cast<float>(p.fChongfu), static_cast<float>(p.fDuanxianDu)});
}

void GiveSyncSettings(COrdaline& cad, const SettingsBlock& settings)
{
    const SetTongbu& s = settings.m_setTongbu;
    cad.SetSyncSettings({s.iSelectXian, s.iSelectLiguan, s.iXiugaiXian});
}

void GiveElementDefaults(COrdaline& cad, const SettingsBlock& settings)
{
    // Two separate calls: the texts reach the control before the click setting, not together with
    // it.
    cad.SetElementDefaults(settings.m_setTuyuanMoren.Texts());
    cad.SetAddOnClick(settings.m_setSelectCL.iSelect);
}

void GiveBaseColour(COrdaline& cad, const SettingsBlock& settings)
{
    const SetDituCeliang& c = settings.m_setDituCeliang;
    cad.SetBaseColour({c.red, c.green, c.blue});
}
