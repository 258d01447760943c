<!-- test page -->
[[Page]]problemset[[/]]
[[UserName]]{UserName}[[/]]
[[IsLogin]]{if IsLogin}yes{else IsLogin}no{end IsLogin}[[/]]
[[IsMatchStart]]{if IsMatchStart}yes{else IsMatchStart}no{end IsMatchStart}[[/]]
[[IsAdmin]]{if IsAdmin}yes{else IsAdmin}no{end IsAdmin}[[/]]
[[IsProbList]]{if IsProbList}yes{else IsProbList}no{end IsProbList}[[/]]
[[IsHidden]]{if IsHidden}yes{else IsHidden}no{end IsHidden}[[/]]
[[ErrorMsg]]{ErrorMsg}[[/]]
{loop probinfo}
[[probinfo.item]]x[[/]]
[[probinfo.Bh]]{probinfo.Bh}[[/]]
[[probinfo.Id]]{probinfo.Id}[[/]]
[[probinfo.ProbName]]{probinfo.ProbName}[[/]]
[[probinfo.AcTotal]]{probinfo.AcTotal}[[/]]
[[probinfo.SubTotal]]{probinfo.SubTotal}[[/]]
[[probinfo.CorrectPercent]]{probinfo.CorrectPercent}[[/]]
{end probinfo}
