<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Orvak 评测系统</title>
<link rel="icon" href="/logo.svg" type="image/svg+xml">
<link rel="stylesheet" href="/style.css">
</head>
<body class="frames">
<iframe class="side-frame" name="side" src="/left" title="账户与比赛" width="272" height="640"></iframe>
<iframe class="main-frame" name="main" src="{MainPage}" title="内容" width="900" height="640"></iframe>
</body>
</html>
