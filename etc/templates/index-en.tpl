<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Orvak Judge</title>
<link rel="icon" href="/logo.svg" type="image/svg+xml">
<link rel="stylesheet" href="/style.css">
</head>
<body class="frames">
<iframe class="side-frame" name="side" src="/left" title="Account and match" width="272" height="640"></iframe>
<iframe class="main-frame" name="main" src="{MainPage}" title="Content" width="900" height="640"></iframe>
</body>
</html>
