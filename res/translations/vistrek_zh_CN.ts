<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>vistrek::AccessCommands</name>
    <message>
        <source>Wrong username or password!</source>
        <translation>用户名或密码错误!</translation>
    </message>
    <message>
        <source>Status:This device is decoder,it cannot be seen version information!</source>
        <translation>状态:该设备是解码器,不能查看版本信息!</translation>
    </message>
    <message>
        <source>Program compile time:</source>
        <translation>程序编译时间:</translation>
    </message>
    <message>
        <source>
 Version:</source>
        <translation>
 版本:</translation>
    </message>
    <message>
        <source>
BSP Compile time:</source>
        <translation>
BSP编译时间:</translation>
    </message>
    <message>
        <source>
BSP Version:</source>
        <translation>
BSP版本:</translation>
    </message>
    <message>
        <source>
 Web compile time:</source>
        <translation>
 网页编译时间:</translation>
    </message>
    <message>
        <source>
 Web version:</source>
        <translation>
 网页版本:</translation>
    </message>
    <message>
        <source>Status:This device is decoder,it cannot synchronization time!</source>
        <translation>状态:该设备是解码器,不能同步时间!</translation>
    </message>
    <message>
        <source>Status:Synchronization time successful!</source>
        <translation>状态:同步时间成功!</translation>
    </message>
    <message>
        <source>Status:Synchronization time failed!</source>
        <translation>状态:同步时间失败!</translation>
    </message>
    <message>
        <source>Status:This device is decoder,it cannot open web!</source>
        <translation>状态:该设备是解码器,不能打开网页!</translation>
    </message>
    <message>
        <source>Status:This device is decoder,it cannot check users!</source>
        <translation>状态:该设备是解码器,不能查看用户!</translation>
    </message>
    <message>
        <source>Status:Linking server %1</source>
        <translation>状态:正在连接服务器 %1</translation>
    </message>
    <message>
        <source>Status:Check users over!</source>
        <translation>状态:查看用户结束!</translation>
    </message>
    <message>
        <source>Status:This device is decoder,it cannot set!</source>
        <translation>状态:该设备是解码器,不能远程配置!</translation>
    </message>
    <message>
        <source>Status:Link server %1 successful</source>
        <translation>状态:连接服务器 %1 成功</translation>
    </message>
    <message>
        <source>Status:Link server %1 failed</source>
        <translation>状态:连接服务器 %1 失败</translation>
    </message>
    <message>
        <source>Getting device running time...</source>
        <translation>正在获取设备运行时间...</translation>
    </message>
    <message>
        <source>Get device running time successful!</source>
        <translation>获取设备运行时间成功!</translation>
    </message>
    <message>
        <source>Get device running time failed!</source>
        <translation>获取设备运行时间失败!</translation>
    </message>
</context>
<context>
    <name>vistrek::BadPointDetections</name>
    <message>
        <source>Overtime(err_no): %1</source>
        <translation>超时(错误号): %1</translation>
    </message>
    <message>
        <source>Detect done!</source>
        <translation>检测完成!</translation>
    </message>
    <message>
        <source>Detecting bad points....</source>
        <translation>正在检测坏点....</translation>
    </message>
    <message>
        <source>Detect failed,cannot start the detection thread!</source>
        <translation>检测失败,无法启动检测线程!</translation>
    </message>
</context>
<context>
    <name>vistrek::BadPointsDialog</name>
    <message>
        <source>Bad points detect</source>
        <translation>坏点校验</translation>
    </message>
    <message>
        <source>Static BP min:</source>
        <translation>允许静态坏点最小个数:</translation>
    </message>
    <message>
        <source>Static BP max:</source>
        <translation>允许静态坏点最大个数:</translation>
    </message>
    <message>
        <source>Static BP NUM:</source>
        <translation>检测到的坏点数量:</translation>
    </message>
    <message>
        <source>Before SENSOR,please close aperture or make lens dark</source>
        <translation>SENSOR坏点检测前请完全关闭光圈或遮黑镜头</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>CANCLE</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Detect results</source>
        <translation>坏点校验</translation>
    </message>
    <message>
        <source>Static BP min must be less than Static BP max: min 0 to %1, max 1 to %2!</source>
        <translation>允许静态坏点最小个数必须小于最大个数: 最小 0 到 %1, 最大 1 到 %2!</translation>
    </message>
</context>
<context>
    <name>vistrek::ConnectedUsersDialog</name>
    <message>
        <source>CUT</source>
        <translation>强制断开</translation>
    </message>
    <message>
        <source>EXIT</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Channel:</source>
        <translation>通道选择</translation>
    </message>
    <message>
        <source>USCount:</source>
        <translation>用户总数</translation>
    </message>
    <message>
        <source>Linked Users IP</source>
        <translation>查看当前连接的用户IP</translation>
    </message>
    <message>
        <source>User IP</source>
        <translation>用户IP</translation>
    </message>
    <message>
        <source>Link servr failed!</source>
        <translation>连接服务器失败!</translation>
    </message>
    <message>
        <source>Channel%1</source>
        <translation>通道%1</translation>
    </message>
    <message>
        <source>Get user IP failed!</source>
        <translation>获取用户IP失败!</translation>
    </message>
</context>
<context>
    <name>vistrek::DeviceTableModel</name>
    <message>
        <source>IP Address</source>
        <translation>IP地址</translation>
    </message>
    <message>
        <source>Dev Type</source>
        <translation>设备类型</translation>
    </message>
    <message>
        <source>Server Name</source>
        <translation>服务器名称</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Web Port</source>
        <translation>WEB端口</translation>
    </message>
    <message>
        <source>Data Port</source>
        <translation>数据端口</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>通道数</translation>
    </message>
    <message>
        <source>Run Time</source>
        <translation>运行时间</translation>
    </message>
</context>
<context>
    <name>vistrek::LanConfigCommands</name>
    <message>
        <source>Status:modify failed!</source>
        <translation>状态:修改失败!</translation>
    </message>
    <message>
        <source>Status:modify done!</source>
        <translation>状态:修改完成!</translation>
    </message>
    <message>
        <source>Are you sure to restart this device?</source>
        <translation>确定要重启设备吗?</translation>
    </message>
    <message>
        <source>Status:restart successful!</source>
        <translation>状态:重启成功!</translation>
    </message>
    <message>
        <source>Status:restart failed 0!</source>
        <translation>状态:重启失败!</translation>
    </message>
    <message>
        <source>Are you sure to reset this device?</source>
        <translation>确定要恢复出厂设置吗?</translation>
    </message>
    <message>
        <source>Status:reset done!</source>
        <translation>状态:恢复完成!</translation>
    </message>
    <message>
        <source>Status:reset failed!</source>
        <translation>状态:恢复失败!</translation>
    </message>
</context>
<context>
    <name>vistrek::LanInventory</name>
    <message>
        <source>New: not found by the previous search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moved: this MAC answered from %1 in the previous search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Several MACs answered from this IP: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This MAC answered from another IP too</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV inventory (*.csv)|*.csv|JSON inventory (*.json)|*.json||</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>无法写入 %1: %2</translation>
    </message>
    <message>
        <source>Status:inventory written to %1</source>
        <translation>状态:设备清单已写入 %1</translation>
    </message>
    <message>
        <source>Missing devices</source>
        <translation>缺失的设备</translation>
    </message>
    <message>
        <source>Search twice: the devices missing are those of the previous search that do not answer the last one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every device of the previous search answered the last one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n device(s) of the previous search did not answer the last one.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>vistrek::LoginDialog</name>
    <message>
        <source>LOGIN</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Username:</source>
        <translation>用户名</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>密  码</translation>
    </message>
</context>
<context>
    <name>vistrek::MainDialog</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Status:searching device...</source>
        <translation>状态:正在搜索设备...</translation>
    </message>
    <message>
        <source>Status:search done!</source>
        <translation>状态:搜索完成!</translation>
    </message>
    <message>
        <source>Open WEB</source>
        <translation>打开网页</translation>
    </message>
    <message>
        <source>BatchRestart</source>
        <translation>批量重启</translation>
    </message>
    <message>
        <source>BatchReset</source>
        <translation>批量恢复</translation>
    </message>
    <message>
        <source>BatchUpgrade</source>
        <translation>批量升级</translation>
    </message>
    <message>
        <source>Syn Time</source>
        <translation>同步时间</translation>
    </message>
    <message>
        <source>Version Info</source>
        <translation>版本信息</translation>
    </message>
    <message>
        <source>Dead Point</source>
        <translation>坏点检测</translation>
    </message>
    <message>
        <source>Run Time</source>
        <translation>运行时间</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Check users</source>
        <translation>查看用户</translation>
    </message>
    <message>
        <source>Remote set</source>
        <translation>远程配置</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>OUT</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Systemtime</source>
        <translation>系统时间</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>状态:</translation>
    </message>
</context>
<context>
    <name>vistrek::NetParamDialog</name>
    <message>
        <source>Servername:</source>
        <translation>服务器名称:</translation>
    </message>
    <message>
        <source>IP:</source>
        <translation>IP地址:</translation>
    </message>
    <message>
        <source>Netmask:</source>
        <translation>子网掩码:</translation>
    </message>
    <message>
        <source>Gateway:</source>
        <translation>默认网关:</translation>
    </message>
    <message>
        <source>Multi IP:</source>
        <translation>多播地址:</translation>
    </message>
    <message>
        <source>WEB port:</source>
        <translation>WEB端口:</translation>
    </message>
    <message>
        <source>Local port:</source>
        <translation>本地端口:</translation>
    </message>
    <message>
        <source>Multi port:</source>
        <translation>多播端口:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>CANCLE</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Modify net param</source>
        <translation>网络参数修改</translation>
    </message>
    <message>
        <source>Please enter a valid IP address!</source>
        <translation>请输入有效的IP地址!</translation>
    </message>
    <message>
        <source>Please enter a valid netmask!</source>
        <translation>请输入有效的子网掩码!</translation>
    </message>
    <message>
        <source>Please enter a valid gateway!</source>
        <translation>请输入有效的默认网关!</translation>
    </message>
    <message>
        <source>Please enter a valid multicast IP!</source>
        <translation>请输入有效的多播地址!</translation>
    </message>
    <message>
        <source>Please enter a valid DNS address!</source>
        <translation>请输入有效的DNS地址!</translation>
    </message>
    <message>
        <source>WEB port must be between 1 and 65535!</source>
        <translation>WEB端口必须在1到65535之间!</translation>
    </message>
    <message>
        <source>Local port must be between 1 and 65535!</source>
        <translation>本地端口必须在1到65535之间!</translation>
    </message>
    <message>
        <source>Multi port must be between 0 and 65535!</source>
        <translation>多播端口必须在0到65535之间!</translation>
    </message>
</context>
<context>
    <name>vistrek::RemoteParamHost</name>
    <message>
        <source>No remote settings control in %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The remote settings control %1 cannot be loaded: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>vistrek::RowPicking</name>
    <message>
        <source>Please select device to modify!</source>
        <translation>请选择要修改的设备!</translation>
    </message>
    <message>
        <source>Please select device!</source>
        <translation>请选择设备!</translation>
    </message>
    <message>
        <source>Please select decive to synchronization!</source>
        <translation>请选择要同步时间的设备!</translation>
    </message>
    <message>
        <source>Please select device to restart!</source>
        <translation>请选择要重启的设备!</translation>
    </message>
    <message>
        <source>Please select device to reset!</source>
        <translation>请选择要恢复的设备!</translation>
    </message>
    <message>
        <source>Please select device to upgrade!</source>
        <translation>请选择要升级的设备!</translation>
    </message>
    <message>
        <source>Please select device to detect!</source>
        <translation>请选择要检测的设备!</translation>
    </message>
</context>
<context>
    <name>vistrek::RunTimeQuery</name>
    <message>
        <source>%1 DAYS %2 HOURS %3 MINUTES %4 SECONDS</source>
        <translation>%1天 %2小时 %3分 %4秒</translation>
    </message>
</context>
<context>
    <name>vistrek::TableMenu</name>
    <message>
        <source>Search dev</source>
        <translation>搜索设备</translation>
    </message>
    <message>
        <source>Modify param</source>
        <translation>修改参数</translation>
    </message>
    <message>
        <source>Open Web</source>
        <translation>打开网页</translation>
    </message>
    <message>
        <source>Remote Set</source>
        <translation>远程配置</translation>
    </message>
    <message>
        <source>Synchron time</source>
        <translation>同步时间</translation>
    </message>
    <message>
        <source>Check users</source>
        <translation>查看用户</translation>
    </message>
    <message>
        <source>Show version</source>
        <translation>版本信息</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Export inventory...</source>
        <translation>导出设备清单...</translation>
    </message>
    <message>
        <source>Missing devices...</source>
        <translation>缺失的设备...</translation>
    </message>
</context>
<context>
    <name>vistrek::UpgradeBatch</name>
    <message>
        <source>Status：Upgrading，there have %1 more</source>
        <translation>状态：正在升级，还剩 %1 台</translation>
    </message>
    <message>
        <source>Status：All upgrade done</source>
        <translation>状态：全部升级完成</translation>
    </message>
    <message>
        <source>%1 is not a regular file of its own (a link or something else stands there), so nothing was written through it: %2 upgrade result line(s) were printed on the standard error output instead.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 upgrade result line(s) could not be written to the log %2; they were printed on the standard error output instead.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>vistrek::UpgradeCommand</name>
    <message>
        <source>Are you sure to upgrade this device?</source>
        <translation>确定要升级设备吗?</translation>
    </message>
    <message>
        <source>Open file failed!</source>
        <translation>打开文件失败!</translation>
    </message>
    <message>
        <source>The upgrade file&apos;s path is too long (%1 bytes; at most %2 fit): move the file to a shorter path.
%3</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>vistrek::UpgradeFileDialog</name>
    <message>
        <source>ITM</source>
        <translation>ITM文件选择</translation>
    </message>
    <message>
        <source>UP ITM(*.itm)</source>
        <translation>升级ITM(*.itm)</translation>
    </message>
    <message>
        <source>UP WEB(*.rom)</source>
        <translation>升级网页(*.rom)</translation>
    </message>
    <message>
        <source>View</source>
        <translation>浏览</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>CANCLE</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Please select upgrade file!</source>
        <translation>请选择升级文件!</translation>
    </message>
</context>
</TS>
