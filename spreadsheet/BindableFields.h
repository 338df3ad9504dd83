#pragma once
// The seven fields that can take their text from a spreadsheet column, in the order every data
// routine visits them.

#include "app/ProgramState.h"

struct BindableFieldControls {
    BindableField Field;
    const char16_t* EditBox;
    const char16_t* SourceBox;
};

inline constexpr BindableFieldControls BindableFieldTable[BindableFieldCount] = {
    {SalutationNameField, u"编辑框_抬头1", u"组合框_抬头数据源"},
    {SignatureField, u"编辑框_署名", u"组合框_落款数据源"},
    {Body1Field, u"编辑框_主体1", u"组合框_主体1数据源"},
    {Body2Field, u"编辑框_主体2", u"组合框_主体2数据源"},
    {Body3Field, u"编辑框_主体3", u"组合框_主体3数据源"},
    {Body4Field, u"编辑框_主体4", u"组合框_主体4数据源"},
    {Body5Field, u"编辑框_主体5", u"组合框_主体5数据源"},
};
