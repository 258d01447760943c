<!-- German variant -->
[[Page]]reg-de[[/]]
