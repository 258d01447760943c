<!-- test page -->
[[Page]]reg[[/]]
[[IsGet]]{if IsGet}yes{else IsGet}no{end IsGet}[[/]]
[[IsError]]{if IsError}yes{else IsError}no{end IsError}[[/]]
[[ErrorMsg]]{ErrorMsg}[[/]]
[[UserName]]{UserName}[[/]]
[[TypedName]]{TypedName}[[/]]
