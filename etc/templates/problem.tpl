<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{if IsHidden}题目 {ProbID}{else IsHidden}{if IsMissing}题目不存在{else IsMissing}{ProbID} {ProbName}{end IsMissing}{end IsHidden} · Orvak 评测系统</title>
<link rel="icon" href="/logo.svg" type="image/svg+xml">
<link rel="stylesheet" href="/style.css">
<link rel="stylesheet" href="/katex/katex.min.css">
<script src="/katex/katex.min.js" defer></script>
<script src="/judge.js" defer></script>
</head>
<body class="page">
<header class="topbar">
<a class="brand" href="/" target="_top"><img src="/logo.svg" alt="" width="26" height="26"> Orvak 评测系统</a>
<nav class="mainnav" aria-label="主导航">
<a href="/problemset" aria-current="page"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M7 3h8l4 4v14H7z"/><path d="M15 3v4h4M10 12h6M10 16h6"/></svg>题目</a>
<a href="/status"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M3 12h4l3-8 4 16 3-8h4"/></svg>状态</a>
<a href="/standing"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M5 21V11M12 21V4M19 21v-7"/></svg>排名</a>
<a href="/faq"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><circle cx="12" cy="12" r="9"/><path d="M9.6 9.2a2.5 2.5 0 1 1 3.4 2.3c-.7.3-1 .8-1 1.6M12 16.8v.2"/></svg>帮助</a>
</nav>
</header>
<main class="content">
{if IsHidden}
<p class="crumbs"><a href="/problemset">题目列表</a> › 题目 {ProbID}</p>
<div class="card">
<h2>比赛尚未开始</h2>
<p class="muted">题目在比赛开始后公布，请留意侧栏的“比赛状态”。</p>
</div>
{else IsHidden}
<p class="crumbs"><a href="/problemset">题目列表</a> › 题目 {ProbID}</p>
{if IsMissing}
<div class="notice bad" id="missing">
<h1>题目不存在</h1>
<p>没有编号为 {ProbID} 的题目。请从 <a href="/problemset">题目列表</a> 打开题目。</p>
</div>
{else IsMissing}
<h1 class="problem-title"><span class="pid">{ProbID}</span> <span>{ProbName}</span></h1>
<ul class="limits">
<li>时间限制：<b>{TimLimit}</b> 毫秒</li>
<li>内存限制：<b>{MemLimit}</b> MB</li>
<li><a href="/status?p={ProbID}">本题提交记录</a></li>
</ul>

<article class="card statement">
{if HasPdf}<section class="pdf-statement" id="pdf-statement"><h2>{PdfTitle}</h2>
<object class="pdf-view" data="{PdfUrl}" type="application/pdf"><p class="muted">{PdfNotShown}</p></object>
<p><a href="{PdfUrl}" target="_blank" rel="noopener">{PdfOpen}</a></p></section>{end HasPdf}
{if HasText}<h2>题目描述</h2>
<div class="desc">{Desc}</div>
<h2>输入格式</h2>
<p>{Input}</p>
<h2>输出格式</h2>
<p>{Output}</p>{end HasText}
{if HasSamples}<div class="samples">
{loop sample}<div class="sample"><h2>样例输入 {sample.number}</h2>
<pre>{sample.input}</pre></div>
<div class="sample"><h2>样例输出 {sample.number}</h2>
<pre>{sample.output}</pre></div>
{end sample}</div>{end HasSamples}
{if HasText}<h2>提示</h2>
<p>{Tip}</p>{end HasText}
</article>

<form class="card submit-card" method="post" action="/submit" enctype="multipart/form-data">
<h2>提交程序</h2>
<input type="hidden" name="probid" value="{ProbID}">
<label class="field">语言
<select name="lang">
{loop language}<option value="{language.id}">{language.name}</option>
{end language}</select>
</label>
<label class="field">源代码
<textarea name="program" rows="16" cols="80" required spellcheck="false" autocapitalize="off" autocomplete="off" placeholder="在此粘贴源代码"></textarea>
</label>
<label class="field file-pick" hidden>或选择源文件 <input type="file" class="program-file"></label>
<div class="actions">
<button type="submit">提交</button>
{ifnot IsLogin}<span class="muted">提交前请先在侧栏登录。</span>{end IsLogin}
{ifnot IsMatchStart}<span class="muted">{if IsMatchOver}比赛已结束。{else IsMatchOver}比赛尚未开始。{end IsMatchOver}</span>{end IsMatchStart}
</div>
</form>
{end IsMissing}
{end IsHidden}
</main>
<footer class="foot">Orvak 评测系统 · 程序设计竞赛</footer>
</body>
</html>
