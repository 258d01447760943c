<!-- German variant -->
[[Page]]submit-de[[/]]
